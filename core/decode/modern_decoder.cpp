#include "core/decode/modern_decoder.h"

#include "core/decode/byte_reader.h"
#include "core/decode/extension.h"
#include "core/decode/heif_codec.h"
#include "core/decode/image_reader.h"
#include "core/decode/jxl_codec.h"
#include "core/decode/raster_codecs.h"

namespace quillory {

namespace {

bool tag_at(Bytes bytes, std::size_t offset, std::string_view tag) {
  return bytes.size() >= offset + tag.size() &&
         std::string_view(reinterpret_cast<const char*>(bytes.data()) + offset, tag.size()) == tag;
}

bool is_webp(Bytes bytes) {
  return bytes.size() >= 12 && tag_at(bytes, 0, "RIFF") && tag_at(bytes, 8, "WEBP");
}

bool is_avif(Bytes bytes) {
  return bytes.size() >= 12 && tag_at(bytes, 4, "ftyp") &&
         (tag_at(bytes, 8, "avif") || tag_at(bytes, 8, "avis"));
}

bool is_jxl(Bytes bytes) {
  return starts_with(bytes, {0xFF, 0x0A}) ||
         starts_with(bytes, {0x00, 0x00, 0x00, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A});
}

DecodeError refusal() {
  return DecodeError::unavailable("file does not match a supported WebP/AVIF/JXL signature");
}

}  // namespace

std::optional<SourceFormat> ModernDecoder::probe(Bytes bytes, std::string_view path) const {
  if (bytes.size() >= 12) {
    if (is_webp(bytes) || extension_is(path, "webp")) {
      return SourceFormat::WebP;
    }
    if (is_avif(bytes)) {
      return SourceFormat::Avif;
    }
  } else if (extension_is(path, "webp")) {
    return SourceFormat::WebP;
  }
  if (extension_is(path, "avif")) {
    return SourceFormat::Avif;
  }
  if (is_jxl(bytes) || extension_is(path, "jxl")) {
    return SourceFormat::Jxl;
  }
  return std::nullopt;
}

DecodeResult ModernDecoder::decode_full(Bytes bytes) const {
  if (is_webp(bytes)) {
    return read_image(bytes);
  }
  if (bytes.size() < 2) {
    return make_unexpected(refusal());
  }
  if (is_jxl(bytes)) {
    auto decoded = decode_jxl(bytes, kReaderAllocationLimit);
    if (!decoded) {
      return make_unexpected(DecodeError::codec(std::move(decoded.error())));
    }
    return std::move(*decoded);
  }
  if (is_avif(bytes)) {
    auto decoded = wic_decode(bytes);
    if (!decoded) {
      return make_unexpected(DecodeError::failed(decoded.error().text()));
    }
    return std::move(*decoded);
  }
  return make_unexpected(refusal());
}

// A still WebP is scaled inside its decoder, so no full-size buffer exists for a preview; the
// other formats decode in full.
PreviewResult ModernDecoder::decode_preview_sized(Bytes bytes, std::uint32_t max_edge) const {
  if (is_webp(bytes) && max_edge > 0) {
    auto preview = decode_webp_preview(bytes, max_edge, kReaderAllocationLimit);
    if (!preview) {
      return make_unexpected(DecodeError::codec(std::move(preview.error())));
    }
    return std::move(*preview);
  }
  return with_own_size(decode_full(bytes));
}

DecodeResult ModernDecoder::decode_preview(Bytes bytes, std::uint32_t max_edge) const {
  return without_size(decode_preview_sized(bytes, max_edge));
}

}  // namespace quillory
