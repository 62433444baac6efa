/*
 * Copies the first three of every four bytes into a packed buffer, keeping the size and the row
 * order.
 */
#include "core/faces/rgb_image.h"

#include <cstddef>

namespace quillory::faces {

RgbImage rgb_from_rgba(const DecodedImage& image) {
  RgbImage rgb{{}, image.width, image.height};
  // Widened before multiplying, so that the pixel count of a large picture is not computed in 32
  // bits. The source must hold four bytes for each pixel counted.
  const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
  rgb.pixels.resize(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    rgb.pixels[3 * i] = image.pixels[4 * i];
    rgb.pixels[3 * i + 1] = image.pixels[4 * i + 1];
    rgb.pixels[3 * i + 2] = image.pixels[4 * i + 2];
  }
  return rgb;
}

}  // namespace quillory::faces
