#include "core/decode/image_reader.h"

#include "core/decode/byte_reader.h"
#include "core/decode/jpeg_codec.h"
#include "core/decode/raster_codecs.h"

namespace quillory {

namespace {

bool is_webp(Bytes bytes) {
  return bytes.size() >= 12 && starts_with(bytes, {'R', 'I', 'F', 'F'}) && bytes[8] == 'W' &&
         bytes[9] == 'E' && bytes[10] == 'B' && bytes[11] == 'P';
}

CodecResult read_by_content(Bytes bytes, std::uint64_t limit) {
  if (starts_with(bytes, {0xFF, 0xD8, 0xFF})) {
    return jpeg_decode_rgba(bytes, 8, limit);
  }
  if (starts_with(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) {
    return decode_png(bytes, limit);
  }
  if (starts_with(bytes, {'G', 'I', 'F', '8', '7', 'a'}) ||
      starts_with(bytes, {'G', 'I', 'F', '8', '9', 'a'})) {
    return decode_gif(bytes, limit);
  }
  if (is_webp(bytes)) {
    return decode_webp(bytes, limit);
  }
  if (starts_with(bytes, {'I', 'I', 0x2A, 0x00}) || starts_with(bytes, {'M', 'M', 0x00, 0x2A})) {
    return decode_tiff(bytes, limit);
  }
  if (starts_with(bytes, {'B', 'M'})) {
    return decode_bmp(bytes, limit);
  }
  if (starts_with(bytes, {0x00, 0x00, 0x01, 0x00})) {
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
