#pragma once
// The asset's subject mask as the renderer takes it, and its sampling in normalised coordinates,
// so that a mask of any size stretches over the whole image.
#include <cstdint>
#include <vector>

#include "core/decode/media_decoder.h"
#include "core/editor/edit_error.h"

namespace quillory {

// One byte per pixel, row by row: 0 background, 255 subject; width and height at least 1.
struct SubjectMask {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// The bilinear weight 0..1 at (u, v); edge rows and columns repeat outward.
float subject_mask_sample(const SubjectMask& mask, float u, float v);

// Calls visit(pixel offset, weight) for every image pixel in row order, the weight sampled at the
// pixel's centre.
template <class Visit>
void subject_mask_each_pixel(const SubjectMask& mask, std::uint32_t width, std::uint32_t height, Visit visit) {
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  std::size_t at = 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    const float v = (static_cast<float>(y) + 0.5f) / h;
    for (std::uint32_t x = 0; x < width; ++x, at += 4) {
      visit(at, subject_mask_sample(mask, (static_cast<float>(x) + 0.5f) / w, v));
    }
  }
}

// Everything outside the subject becomes transparent: alpha = min(alpha, round(m × 255)); the
// colours stay. MaskUnavailable without a mask.
Result<DecodedImage, EditError> background_removal_apply(DecodedImage image, const SubjectMask* mask);

}  // namespace quillory
