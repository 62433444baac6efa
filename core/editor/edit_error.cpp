#include "core/editor/edit_error.h"

#include "core/decode/pixel_budget.h"
#include "core/editor/float_text.h"

namespace quillory {

std::string EditError::message() const {
  switch (kind) {
    case Kind::EmptyRect: return "crop op produced an empty rect (width or height was 0)";
    case Kind::RectOutOfBounds: return "crop rect lies outside the image bounds";
    case Kind::RotationOutOfRange: return "rotation must lie in [-45.0, 45.0]; got " + float_plain_text(angle);
    case Kind::MaskUnavailable:
      return "the subject mask for this edit is unavailable \u2014 run Select Subject on the photo again";
    case Kind::MaskAfterCrop: return "mask-based ops must precede crop/rotate in the edit stack";
    case Kind::CanvasTooLarge:
      return "the rotation's canvas is too large: " +
             budget_exceeded_text(canvas_width, canvas_height, kReaderAllocationLimit);
    case Kind::Cancelled: return "the render was cancelled";
  }
  return {};
}

}  // namespace quillory
