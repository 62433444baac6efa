#pragma once
// What an Adjust's per-pixel pass derives once per run of rows, outside the pixel loop.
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
};

AdjustFactors adjust_factors(const Adjust& adjust);

// The pass over whole pixels of a row.
void adjust_pixel_kernel_with(std::span<std::uint8_t> row, const AdjustFactors& factors);

}  // namespace quillory
