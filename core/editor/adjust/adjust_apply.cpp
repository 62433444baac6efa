#include <memory>

#include "core/compute/compute_pools.h"
#include "core/editor/adjust/adjust.h"
#include "core/editor/adjust/adjust_factors.h"
#include "core/editor/adjust/sharpen.h"

namespace quillory {

DecodedImage adjust_apply(DecodedImage image, const Adjust& adjust) {
  const AdjustFactors factors = adjust_factors(adjust);
  const std::size_t row_bytes = std::size_t{image.width} * 4;
  if (row_bytes > 0 && image.height > 0) {
    // Cloned under the pools' read lock, which is let go before the pass: a resize meanwhile
    // leaves this pass its pool.
    std::shared_ptr<ThreadPool> pool = compute_pools_read().foreground();
    std::uint8_t* pixels = image.pixels.data();
    pool->parallel_for(0, image.height, [&](std::size_t y) {
      adjust_pixel_kernel_with(std::span<std::uint8_t>(pixels + y * row_bytes, row_bytes), factors);
    });
  }
  if (adjust_value_set(adjust.sharpness)) sharpen(image, adjust.sharpness);
  return image;
}

}  // namespace quillory
