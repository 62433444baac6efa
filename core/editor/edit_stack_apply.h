#pragma once
// Renders a whole edit stack onto an RGBA8 image, operation by operation.
#include "core/decode/media_decoder.h"
#include "core/editor/edit_error.h"
#include "core/editor/edit_stack.h"
#include "core/editor/mask/subject_mask.h"
#include "core/editor/render_stop.h"

namespace quillory {

// Neutral adjustments are skipped; a mask operation after a crop fails with MaskAfterCrop; the
// first error ends the render. A mask whose bytes do not match its size counts as unavailable.
// A raised stop ends the render with Cancelled within one row of work.
Result<DecodedImage, EditError> edit_stack_apply(const EditStack& stack, DecodedImage image,
                                                 const SubjectMask* mask, RenderStop stop = nullptr);

}  // namespace quillory
