#pragma once
// Why a stack could not be rendered.
#include <string>

namespace quillory {

struct EditError {
  enum class Kind { EmptyRect, RectOutOfBounds, RotationOutOfRange, MaskUnavailable, MaskAfterCrop };
  Kind kind = Kind::EmptyRect;
  float angle = 0;  // RotationOutOfRange only

  std::string message() const;
};

}  // namespace quillory
