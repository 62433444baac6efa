#include "core/decode/heic_decoder.h"

#include "core/decode/extension.h"
#include "core/decode/heif_codec.h"

namespace quillory {

namespace {

DecodeResult as_decode_result(Result<DecodedImage, WicError> decoded) {
  if (!decoded) {
    return make_unexpected(DecodeError::failed(decoded.error().text()));
  }
  return std::move(*decoded);
}

bool has_heif_brand(Bytes bytes) {
  if (bytes.size() < 12) {
    return false;
  }
  const std::string_view brand(reinterpret_cast<const char*>(bytes.data()) + 8, 4);
  return brand == "mif1" || brand == "heic" || brand == "heix" || brand == "hevc";
}

}  // namespace

std::optional<SourceFormat> HeicDecoder::probe(Bytes bytes, std::string_view path) const {
  if (extension_in(path, {"hif", "heic", "heif"}) || has_heif_brand(bytes)) {
    return SourceFormat::Heic;
  }
  return std::nullopt;
}

DecodeResult HeicDecoder::decode_full(Bytes bytes) const {
  return as_decode_result(wic_decode(bytes));
}

DecodeResult HeicDecoder::decode_preview(Bytes bytes, std::uint32_t max_edge) const {
  return as_decode_result(wic_preview(bytes, max_edge));
}

PreviewResult HeicDecoder::decode_preview_sized(Bytes bytes, std::uint32_t) const {
  return with_own_size(decode_full(bytes));
}

}  // namespace quillory
