#include "core/decode/image_loader.h"

#include "core/decode/decoder_registry.h"
#include "core/decode/image_signature.h"
#include "core/decode/jpeg_scaled.h"
#include "core/decode/orient.h"
#include "core/decode/picture_file.h"

namespace quillory {

namespace {

constexpr std::uint32_t kModelEdge = 2048;

}  // namespace

Result<DecodedImage, std::string> image_load_for_model(const std::string& path,
                                                       std::uint32_t orientation) {
  auto file = picture_file_read_text(path);
  if (!file) {
    return make_unexpected(std::move(file.error()));
  }
  const Bytes bytes(reinterpret_cast<const std::uint8_t*>(file->data()), file->size());
  if (has_jpeg_signature(bytes)) {
    if (auto scaled = jpeg_decode_scaled(bytes, kModelEdge)) {
      return orient_image(std::move(scaled->image), orientation);
    }
  }
  auto decoded = decode_image(bytes, path);
  if (!decoded) {
    return make_unexpected(decoded.error().text());
  }
  return orient_image(std::move(*decoded), orientation);
}

}  // namespace quillory
