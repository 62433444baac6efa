#include "core/decode/modern_decoder.h"

#include <string_view>

#include "core/base/byte_window.h"
#include "core/decode/avif_sequence.h"
#include "core/decode/extension.h"
#include "core/decode/heif_codec.h"
#include "core/decode/image_reader.h"
#include "core/decode/image_signature.h"
#include "core/decode/jxl_codec.h"

namespace quillory {

namespace {

using namespace std::string_view_literals;

bool is_avif(Bytes bytes) {
  const ByteWindow window(bytes);
  return window.matches(4, "ftyp"sv) && (window.matches(8, "avif"sv) || window.matches(8, "avis"sv));
}

// A bare codestream, or the signature box of the container.
bool is_jxl(Bytes bytes) {
  const ByteWindow window(bytes);
  return window.matches(0, "\xFF\x0A"sv) ||
         window.matches(0, "\0\0\0\x0CJXL \r\n\x87\n"sv);
}

DecodeError refusal() {
  return DecodeError::unavailable("file does not match a supported WebP/AVIF/JXL signature");
}

}  // namespace

std::optional<SourceFormat> ModernDecoder::probe(Bytes bytes, std::string_view path) const {
  if (bytes.size() >= 12) {
    if (has_webp_signature(bytes) || extension_is(path, "webp")) {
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
  if (has_webp_signature(bytes)) {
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
    if (decoded) {
      return std::move(*decoded);
    }
    // libheif reads no image sequences; libavif gives their first frame.
    if (auto frame = avif_first_frame(bytes)) {
      return std::move(*frame);
    }
    return make_unexpected(std::move(decoded.error()));
  }
  return make_unexpected(refusal());
}

// A still WebP is scaled inside its decoder, so no full-size buffer exists for a preview; the
// other formats decode in full.
PreviewResult ModernDecoder::decode_preview_sized(Bytes bytes, std::uint32_t max_edge) const {
  if (has_webp_signature(bytes) && max_edge > 0) {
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
