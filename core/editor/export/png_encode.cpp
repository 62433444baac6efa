#include <png.h>

#include <cstring>
#include <memory>

#include "core/editor/export/image_encode.h"

namespace quillory {

Result<std::string, std::string> png_encode_rgba(const DecodedImage& image) {
  if (image.width == 0 || image.height == 0) return make_unexpected(std::string("the image is empty"));
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  png.format = PNG_FORMAT_RGBA;
  // The largest PNG this image can make; the pages beyond what is written are never touched.
  const std::size_t capacity = PNG_IMAGE_PNG_SIZE_MAX(png);
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[capacity]);
  if (!buffer) return make_unexpected("no memory for a PNG of " + std::to_string(capacity) + " bytes");
  png_alloc_size_t size = capacity;
  const int ok = png_image_write_to_memory(&png, buffer.get(), &size, 0, image.pixels.data(), 0, nullptr);
  if (ok == 0) {
    std::string message = png.message;
    png_image_free(&png);
    return make_unexpected(message);
  }
  return std::string(reinterpret_cast<const char*>(buffer.get()), size);
}

}  // namespace quillory
