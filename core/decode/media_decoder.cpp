#include "core/decode/media_decoder.h"

namespace quillory {

std::string DecodeError::text() const {
  switch (kind) {
    case Kind::Unavailable:
      return "decoder unavailable: " + detail;
    case Kind::Failed:
    case Kind::Codec:
      return "decode failed: " + detail;
    case Kind::Io:
      return "io error during decode: " + detail;
  }
  return detail;
}

PreviewResult with_own_size(DecodeResult decoded) {
  if (!decoded) {
    return make_unexpected(std::move(decoded.error()));
  }
  const std::uint32_t width = decoded->width, height = decoded->height;
  return SizedPreview{std::move(*decoded), width, height};
}

std::optional<PreviewResult> MediaDecoder::decode_full_fitted(Bytes, std::uint32_t, std::uint32_t) const {
  return std::nullopt;
}

DecodeResult without_size(PreviewResult preview) {
  if (!preview) {
    return make_unexpected(std::move(preview.error()));
  }
  return std::move(preview->image);
}

}  // namespace quillory
