#include "core/editor/adjust/sharpen.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/editor/pixel_math.h"

namespace quillory {
void sharpen(DecodedImage& image, float amount) {
  const std::size_t width = image.width;
  const std::size_t height = image.height;
  if (width < 3 || height < 3) return;
  // Every mean is taken over unsharpened values.
  const std::vector<std::uint8_t> source = image.pixels;
  for (std::size_t y = 0; y < height; ++y) {
    const std::size_t top = y == 0 ? 0 : y - 1;
    const std::size_t bottom = std::min(y + 1, height - 1);
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t left = x == 0 ? 0 : x - 1;
      const std::size_t right = std::min(x + 1, width - 1);
      float sum[3] = {0, 0, 0};
      for (std::size_t wy = top; wy <= bottom; ++wy) {
        for (std::size_t wx = left; wx <= right; ++wx) {
          const std::uint8_t* p = &source[(wy * width + wx) * 4];
          for (int c = 0; c < 3; ++c) sum[c] = sum[c] + static_cast<float>(p[c]);
        }
      }
      const float count = static_cast<float>((bottom - top + 1) * (right - left + 1));
      const std::size_t at = (y * width + x) * 4;
      for (int c = 0; c < 3; ++c) {
        const float value = static_cast<float>(source[at + static_cast<std::size_t>(c)]);
        const float mean = sum[c] / count;
        image.pixels[at + static_cast<std::size_t>(c)] = byte_of((value - mean) * amount + value);
      }
    }
  }
}

}  // namespace quillory
