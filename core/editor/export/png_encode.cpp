/*
 * Encodes RGBA and grey pixels as PNG in memory through libpng's simplified API. Both public
 * functions share one helper and differ in the pixel format they pass.
 */
#include <png.h>

#include <cstring>
#include <memory>

#include "core/editor/export/image_encode.h"

namespace quillory {

namespace {

Result<std::string, std::string> png_encode(std::uint32_t width, std::uint32_t height, png_uint_32 format,
                                            const std::uint8_t* pixels) {
  if (width == 0 || height == 0) return make_unexpected(std::string("the image is empty"));
  png_image png;
  std::memset(&png, 0, sizeof png);
  // The API needs a zeroed struct with the version set before use.
  png.version = PNG_IMAGE_VERSION;
  png.width = width;
  png.height = height;
  png.format = format;
  // The largest PNG this image can make; the pages beyond what is written are never touched.
  const std::size_t capacity = PNG_IMAGE_PNG_SIZE_MAX(png);
  // Plain new[] leaves the bytes uninitialised, where make_unique would write to all of them;
  // nothrow turns a failed allocation into an error result.
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[capacity]);
  if (!buffer) return make_unexpected("no memory for a PNG of " + std::to_string(capacity) + " bytes");
  png_alloc_size_t size = capacity;
  // size goes in as the capacity and comes back as the bytes written. Row stride 0 means tightly
  // packed rows.
  const int ok = png_image_write_to_memory(&png, buffer.get(), &size, 0, pixels, 0, nullptr);
  if (ok == 0) {
    std::string message = png.message;
    png_image_free(&png);
    return make_unexpected(message);
  }
  return std::string(reinterpret_cast<const char*>(buffer.get()), size);
}

}  // namespace

Result<std::string, std::string> png_encode_rgba(const DecodedImage& image) {
  return png_encode(image.width, image.height, PNG_FORMAT_RGBA, image.pixels.data());
}

Result<std::string, std::string> png_encode_grey(std::uint32_t width, std::uint32_t height,
                                                 const std::vector<std::uint8_t>& pixels) {
  // libpng gets a bare pointer, so the length is checked here; widening first keeps the product
  // from wrapping at 32 bits.
  if (pixels.size() != std::size_t{width} * height) return make_unexpected(std::string("the mask size does not match its bytes"));
  return png_encode(width, height, PNG_FORMAT_GRAY, pixels.data());
}

}  // namespace quillory
