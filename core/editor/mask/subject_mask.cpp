/*
 * Samples a mask bilinearly at normalised coordinates and uses those weights to cut an image's
 * background out through its alpha channel.
 */
#include "core/editor/mask/subject_mask.h"

#include <algorithm>
#include <cmath>

#include "core/editor/pixel_math.h"

namespace quillory {

float subject_mask_sample(const SubjectMask& mask, float u, float v) {
  // Subtracting half a pixel puts whole numbers on pixel centres: with width 4, u = 0.125 gives
  // column 0 exactly.
  const float x = std::fma(u, static_cast<float>(mask.width), -0.5f);
  const float y = std::fma(v, static_cast<float>(mask.height), -0.5f);
  const float x0 = std::floor(x);
  const float y0 = std::floor(y);
  const float tx = x - x0;
  const float ty = y - y0;
  const auto column = [&](float c) {
    return static_cast<std::size_t>(std::clamp(c, 0.0f, static_cast<float>(mask.width - 1)));
  };
  const auto row = [&](float r) {
    return static_cast<std::size_t>(std::clamp(r, 0.0f, static_cast<float>(mask.height - 1)));
  };
  // Clamping comes after the fractions are taken, so at u = 0 both neighbours are column 0 and the
  // weights still add up to 1.
  const std::size_t left = column(x0), right = column(x0 + 1);
  const std::size_t top = row(y0), bottom = row(y0 + 1);
  const auto p = [&](std::size_t c, std::size_t r) {
    return static_cast<float>(mask.pixels[r * mask.width + c]) / 255.0f;
  };
  const float upper = (1.0f - tx) * p(left, top) + tx * p(right, top);
  const float lower = (1.0f - tx) * p(left, bottom) + tx * p(right, bottom);
  return (1.0f - ty) * upper + ty * lower;
}

Result<DecodedImage, EditError> background_removal_apply(DecodedImage image, const SubjectMask* mask) {
  if (mask == nullptr) return make_unexpected(EditError{EditError::Kind::MaskUnavailable});
  subject_mask_each_pixel(*mask, image.width, image.height, [&](std::size_t at, float m) {
    // min keeps pixels that were already more transparent than the mask asks for.
    image.pixels[at + 3] = std::min(image.pixels[at + 3], byte_of(m * 255.0f));
  });
  return image;
}

}  // namespace quillory
