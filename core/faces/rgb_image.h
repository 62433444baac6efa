#pragma once
// The picture the face models look at: 8-bit RGB, three bytes per pixel, top row first.
#include <cstdint>
#include <vector>

#include "core/decode/media_decoder.h"

namespace quillory::faces {

struct RgbImage {
  std::vector<std::uint8_t> pixels;  // width * height * 3 bytes
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Alpha dropped.
RgbImage rgb_from_rgba(const DecodedImage& image);

}  // namespace quillory::faces
