#pragma once
// Straightening by up to 45 degrees about the centre into an enlarged transparent canvas, then
// cutting a rectangle of that canvas.
#include <cstdint>

#include "core/decode/media_decoder.h"
#include "core/editor/edit_error.h"
#include "core/editor/edit_stack.h"
#include "core/editor/render_stop.h"

namespace quillory {

struct CanvasSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The canvas that holds the whole image turned by the angle (radians as single-precision
// degrees × π/180); its pixel count is worked out in 64 bits by the caller.
CanvasSize rotated_canvas_size(std::uint32_t width, std::uint32_t height, float rotation_deg);

// A rotation computes only the kept rectangle of its canvas, in rows on the foreground pool; a
// canvas past the decoders' image limit is CanvasTooLarge. Once the stop is raised the rest of
// the rows are skipped (the caller discards the image).
Result<DecodedImage, EditError> crop_rotate_apply(DecodedImage image, const CropRotate& crop,
                                                  RenderStop stop = nullptr);

}  // namespace quillory
