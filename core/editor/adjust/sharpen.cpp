#include "core/editor/adjust/sharpen.h"

#include <algorithm>
#include <vector>

#include "core/editor/foreground_rows.h"
#include "core/editor/pixel_math.h"

namespace quillory {

void sharpen(DecodedImage& image, float amount, RenderStop stop) {
  const std::size_t width = image.width;
  const std::size_t height = image.height;
  if (width < 3 || height < 3) return;
  // Every mean is taken over unsharpened values; each row writes only its own pixels.
  const std::vector<std::uint8_t> source = image.pixels;
  foreground_rows(height, stop, [&](std::size_t y) {
    // A window sum is at most 9 × 255, an integer a float holds exactly at every partial step,
    // so summing whole numbers here gives the bytes of a float sum taken pixel by pixel.
    std::vector<std::uint32_t> columns(width * 3);
    const std::size_t top = y == 0 ? 0 : y - 1;
    const std::size_t bottom = std::min(y + 1, height - 1);
    for (std::size_t x = 0; x < width; ++x) {
      std::uint32_t sum[3] = {0, 0, 0};
      for (std::size_t wy = top; wy <= bottom; ++wy) {
        const std::uint8_t* p = &source[(wy * width + x) * 4];
        sum[0] += p[0], sum[1] += p[1], sum[2] += p[2];
      }
      std::copy(sum, sum + 3, &columns[x * 3]);
    }
    const auto rows = static_cast<std::uint32_t>(bottom - top + 1);
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t left = x == 0 ? 0 : x - 1;
      const std::size_t right = std::min(x + 1, width - 1);
      const float count = static_cast<float>(rows * (right - left + 1));
      const std::size_t at = (y * width + x) * 4;
      for (std::size_t c = 0; c < 3; ++c) {
        std::uint32_t sum = 0;
        for (std::size_t wx = left; wx <= right; ++wx) sum += columns[wx * 3 + c];
        const float value = static_cast<float>(source[at + c]);
        const float mean = static_cast<float>(sum) / count;
        image.pixels[at + c] = byte_of((value - mean) * amount + value);
      }
    }
  });
}

}  // namespace quillory
