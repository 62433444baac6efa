#pragma once
// An Adjust blended into the image through the subject mask (or its inverse).
#include "core/editor/edit_error.h"
#include "core/editor/edit_stack.h"
#include "core/editor/mask/subject_mask.h"

namespace quillory {

// Neutral adjustments return the image unchanged, also without a mask; otherwise
// MaskUnavailable without one.
Result<DecodedImage, EditError> masked_adjust_apply(DecodedImage image, const MaskedAdjust& op,
                                                    const SubjectMask* mask);

}  // namespace quillory
