#pragma once
// Why a stack could not be rendered.
#include <cstdint>
#include <string>

namespace quillory {

struct EditError {
  enum class Kind {
    EmptyRect,
    RectOutOfBounds,
    RotationOutOfRange,
    MaskUnavailable,
    MaskAfterCrop,
    CanvasTooLarge,
    Cancelled
  };
  Kind kind = Kind::EmptyRect;
  float angle = 0;  // RotationOutOfRange only
  std::uint32_t canvas_width = 0;  // CanvasTooLarge only
  std::uint32_t canvas_height = 0;

  std::string message() const;
};

}  // namespace quillory
