#pragma once
// Small synthetic pictures for the editor's tests.
#include <cstdint>

#include "core/decode/media_decoder.h"

namespace quillory::testing {

// Red grows by 7 per column, green by 5 per row (both wrapping), blue with both; opaque.
inline DecodedImage gradient(std::uint32_t width, std::uint32_t height) {
  DecodedImage image;
  image.width = width;
  image.height = height;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      image.pixels.insert(image.pixels.end(), {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5),
                                               static_cast<std::uint8_t>((x + y) * 3), 255});
    }
  }
  return image;
}

}  // namespace quillory::testing
