#include "core/editor/adjust/adjust.h"
#include "core/editor/adjust/adjust_factors.h"
#include "core/editor/adjust/sharpen.h"
#include "core/editor/foreground_rows.h"

namespace quillory {

DecodedImage adjust_apply(DecodedImage image, const Adjust& adjust, RenderStop stop) {
  const AdjustFactors factors = adjust_factors(adjust);
  const std::size_t row_bytes = std::size_t{image.width} * 4;
  if (row_bytes > 0) {
    std::uint8_t* pixels = image.pixels.data();
    foreground_rows(image.height, stop, [&](std::size_t y) {
      adjust_pixel_kernel_with(std::span<std::uint8_t>(pixels + y * row_bytes, row_bytes), factors);
    });
  }
  if (adjust_value_set(adjust.sharpness) && !render_stopped(stop)) sharpen(image, adjust.sharpness, stop);
  return image;
}

}  // namespace quillory
