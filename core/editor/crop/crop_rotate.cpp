#include "core/editor/crop/crop_rotate.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/base/saturating.h"
#include "core/decode/pixel_budget.h"
#include "core/editor/foreground_rows.h"
#include "core/editor/pixel_math.h"

namespace quillory {
namespace {

constexpr float kDegreesToRadians = 0.017453292f;

std::uint32_t canvas_edge(float extent) {
  const float edge = std::ceil(extent > 0 ? extent : 0.0f);
  return edge < 4294967295.0f ? static_cast<std::uint32_t>(edge) : std::numeric_limits<std::uint32_t>::max();
}

// The rectangle of the rotated canvas, computed row by row without the rest of the canvas: each
// kept pixel takes exactly the value it has in the whole canvas, at a fraction of the work.
DecodedImage rotated_region(const DecodedImage& source, const CropRotate& crop, CanvasSize size, RenderStop stop) {
  const float theta = crop.rotation_deg * kDegreesToRadians;
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  DecodedImage region;
  region.width = crop.rect_w;
  region.height = crop.rect_h;
  region.pixels.assign(std::size_t{crop.rect_w} * crop.rect_h * 4, 0);
  const float w = static_cast<float>(source.width);
  const float h = static_cast<float>(source.height);
  const float half_cw = static_cast<float>(size.width) * 0.5f;
  const float half_ch = static_cast<float>(size.height) * 0.5f;
  const std::size_t stride = std::size_t{source.width} * 4;
  foreground_rows(crop.rect_h, stop, [&](std::size_t j) {
    const auto y = static_cast<std::uint32_t>(crop.rect_y + j);
    const float dy = static_cast<float>(y) - half_ch;
    std::uint8_t* out = &region.pixels[j * std::size_t{crop.rect_w} * 4];
    for (std::uint32_t x = crop.rect_x; x < crop.rect_x + crop.rect_w; ++x, out += 4) {
      const float dx = static_cast<float>(x) - half_cw;
      const float sx = (dx * c + s * dy) + w * 0.5f;
      const float sy = (dy * c - s * dx) + h * 0.5f;
      // All four neighbours must lie inside the source.
      if (!(sx >= 0 && sx < w - 1 && sy >= 0 && sy < h - 1)) continue;
      // Both are at least 0 here, so truncation is the floor.
      const float x0 = static_cast<float>(static_cast<std::uint32_t>(sx));
      const float y0 = static_cast<float>(static_cast<std::uint32_t>(sy));
      const float fx = sx - x0;
      const float fy = sy - y0;
      const std::uint8_t* p00 = &source.pixels[static_cast<std::size_t>(y0) * stride + static_cast<std::size_t>(x0) * 4];
      const std::uint8_t* p10 = p00 + 4;
      const std::uint8_t* p01 = p00 + stride;
      const std::uint8_t* p11 = p01 + 4;
      for (int ch = 0; ch < 4; ++ch) {
        const float value = (static_cast<float>(p00[ch]) * (1 - fx) + static_cast<float>(p10[ch]) * fx) * (1 - fy) +
                            (static_cast<float>(p01[ch]) * (1 - fx) + static_cast<float>(p11[ch]) * fx) * fy;
        out[ch] = byte_of(value);
      }
    }
  });
  return region;
}

DecodedImage cut(const DecodedImage& image, const CropRotate& crop) {
  DecodedImage region;
  region.width = crop.rect_w;
  region.height = crop.rect_h;
  const std::size_t row_bytes = std::size_t{crop.rect_w} * 4;
  const std::size_t stride = std::size_t{image.width} * 4;
  region.pixels.resize(row_bytes * crop.rect_h);
  for (std::size_t j = 0; j < crop.rect_h; ++j) {
    const std::uint8_t* from = &image.pixels[(crop.rect_y + j) * stride + std::size_t{crop.rect_x} * 4];
    std::copy(from, from + row_bytes, &region.pixels[j * row_bytes]);
  }
  return region;
}

}  // namespace

CanvasSize rotated_canvas_size(std::uint32_t width, std::uint32_t height, float rotation_deg) {
  const float theta = rotation_deg * kDegreesToRadians;
  const float c = std::fabs(std::cos(theta));
  const float s = std::fabs(std::sin(theta));
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  return {canvas_edge(s * h + c * w), canvas_edge(c * h + s * w)};
}

Result<DecodedImage, EditError> crop_rotate_apply(DecodedImage image, const CropRotate& crop, RenderStop stop) {
  if (crop.rect_w == 0 || crop.rect_h == 0) return make_unexpected(EditError{EditError::Kind::EmptyRect});
  if (!(std::fabs(crop.rotation_deg) <= 45.0f)) {
    return make_unexpected(EditError{EditError::Kind::RotationOutOfRange, crop.rotation_deg});
  }
  const bool rotates = std::fabs(crop.rotation_deg) >= 0.0001f;
  const CanvasSize canvas =
      rotates ? rotated_canvas_size(image.width, image.height, crop.rotation_deg) : CanvasSize{image.width, image.height};
  // Repeated rotations grow the canvas by up to √2 each; past the decoders' limit it is refused
  // rather than drawn.
  if (rotates && !buffer_size_within(canvas.width, canvas.height, 4, kReaderAllocationLimit)) {
    EditError error{EditError::Kind::CanvasTooLarge};
    error.canvas_width = canvas.width;
    error.canvas_height = canvas.height;
    return make_unexpected(error);
  }
  if (saturating_add(crop.rect_x, crop.rect_w) > canvas.width ||
      saturating_add(crop.rect_y, crop.rect_h) > canvas.height) {
    return make_unexpected(EditError{EditError::Kind::RectOutOfBounds});
  }
  if (rotates) return rotated_region(image, crop, canvas, stop);
  if (crop.rect_x == 0 && crop.rect_y == 0 && crop.rect_w == image.width && crop.rect_h == image.height) {
    return image;
  }
  return cut(image, crop);
}

}  // namespace quillory
