/*
 * Adjusts the whole image once, then mixes the result into the original pixel by pixel with the
 * subject mask as weight.
 */
#include "core/editor/masked_adjust/masked_adjust.h"

#include <cmath>

#include "core/editor/adjust/adjust.h"
#include "core/editor/pixel_math.h"

namespace quillory {

Result<DecodedImage, EditError> masked_adjust_apply(DecodedImage image, const MaskedAdjust& op,
                                                    const SubjectMask* mask) {
  if (adjust_is_neutral(op.adjust)) return image;
  if (mask == nullptr) return make_unexpected(EditError{EditError::Kind::MaskUnavailable});
  // Kept apart from `image`, which supplies the unadjusted values while the loop overwrites it.
  const DecodedImage adjusted = adjust_apply(image, op.adjust);
  subject_mask_each_pixel(*mask, image.width, image.height, [&](std::size_t at, float m) {
    if (op.invert) m = 1.0f - m;
    for (std::size_t c = 0; c < 4; ++c) {
      const float before = static_cast<float>(image.pixels[at + c]);
      const float after = static_cast<float>(adjusted.pixels[at + c]);
      // Weight 0 keeps the old value; 100 and 180 at weight 0.25 give 120. Alpha is blended too.
      image.pixels[at + c] = byte_of(std::fma(m, after - before, before));
    }
  });
  return image;
}

}  // namespace quillory
