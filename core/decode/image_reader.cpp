#include "core/decode/image_reader.h"

#include "core/decode/image_signature.h"
#include "core/decode/jpeg_codec.h"

namespace quillory {

namespace {

CodecResult read_by_content(Bytes bytes, std::uint64_t limit) {
  if (has_jpeg_signature(bytes)) {
    return jpeg_decode_rgba(bytes, 8, limit);
  }
  if (has_png_signature(bytes)) {
    return decode_png(bytes, limit);
  }
  if (has_gif_signature(bytes)) {
    return decode_gif(bytes, limit);
  }
  if (has_webp_signature(bytes)) {
    return decode_webp(bytes, limit);
  }
  if (has_tiff_signature(bytes)) {
    return decode_tiff(bytes, limit);
  }
  if (has_bmp_signature(bytes)) {
    return decode_bmp(bytes, limit);
  }
  if (has_ico_signature(bytes)) {
    return decode_ico(bytes, limit);
  }
  return make_unexpected(std::string("the image format could not be determined"));
}

}  // namespace

DecodeResult read_image(Bytes bytes, std::uint64_t limit) {
  auto decoded = read_by_content(bytes, limit);
  if (!decoded) {
    return make_unexpected(DecodeError::codec(std::move(decoded.error())));
  }
  return std::move(*decoded);
}

}  // namespace quillory
