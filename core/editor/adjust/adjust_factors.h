#pragma once
// What an Adjust's per-pixel pass derives once per run of rows, outside the pixel loop.
#include <cstdint>
#include <span>
#include <vector>

#include "core/editor/edit_stack.h"

namespace quillory {

// A value counts as set when its magnitude is strictly above the float nearest 1e-6.
inline bool adjust_value_set(float value) { return value > 1e-6f || value < -1e-6f; }

struct AdjustFactors {
  Adjust adjust;
  float exposure_gain = 1;      // 2^exposure
  float contrast_gain = 1;      // 1 + contrast
  float brightness_offset = 0;  // brightness × 0.5
  float saturation_gain = 1;    // 1 + saturation
  float warmth_offset = 0;      // 0.1 × warmth
  float tint_offset = 0;        // 0.1 × tint
  // Without saturation or vibrance each channel's result depends on its own byte alone: the
  // bytes the pass gives red, green and blue for each of the 256 (3 × 256), worked out once, or
  // empty.
  std::vector<std::uint8_t> channel_bytes;
};

AdjustFactors adjust_factors(const Adjust& adjust);

// Step 10 as written: clamp to 0..1 (NaN as 0), the power 0.45454544, × 255, clamp, round.
std::uint8_t encode_exact(float v);
// The same bytes through a table of the byte boundaries, without a power per call.
std::uint8_t encode_linear(float v);

// The pass over whole pixels of a row.
void adjust_pixel_kernel_with(std::span<std::uint8_t> row, const AdjustFactors& factors);

}  // namespace quillory
