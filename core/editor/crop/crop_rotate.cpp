#include "core/editor/crop/crop_rotate.h"

#include <cmath>
#include <limits>

#include "core/editor/pixel_math.h"

namespace quillory {
namespace {

constexpr float kDegreesToRadians = 0.017453292f;

std::uint32_t canvas_edge(float extent) {
  const float edge = std::ceil(extent > 0 ? extent : 0.0f);
  return edge < 4294967295.0f ? static_cast<std::uint32_t>(edge) : std::numeric_limits<std::uint32_t>::max();
}

DecodedImage rotate(const DecodedImage& source, float rotation_deg) {
  const float theta = rotation_deg * kDegreesToRadians;
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  const CanvasSize size = rotated_canvas_size(source.width, source.height, rotation_deg);
  DecodedImage canvas;
  canvas.width = size.width;
  canvas.height = size.height;
  canvas.pixels.assign(std::size_t{size.width} * size.height * 4, 0);
  const float w = static_cast<float>(source.width);
  const float h = static_cast<float>(source.height);
  const float half_cw = static_cast<float>(size.width) * 0.5f;
  const float half_ch = static_cast<float>(size.height) * 0.5f;
  const std::size_t stride = std::size_t{source.width} * 4;
  std::uint8_t* out = canvas.pixels.data();
  for (std::uint32_t y = 0; y < size.height; ++y) {
    const float dy = static_cast<float>(y) - half_ch;
    for (std::uint32_t x = 0; x < size.width; ++x, out += 4) {
      const float dx = static_cast<float>(x) - half_cw;
      const float sx = (dx * c + s * dy) + w * 0.5f;
      const float sy = (dy * c - s * dx) + h * 0.5f;
      // All four neighbours must lie inside the source.
      if (!(sx >= 0 && sx < w - 1 && sy >= 0 && sy < h - 1)) continue;
      const float x0 = std::floor(sx);
      const float y0 = std::floor(sy);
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
  }
  return canvas;
}

std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  return b > std::numeric_limits<std::uint32_t>::max() - a ? std::numeric_limits<std::uint32_t>::max() : a + b;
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

Result<DecodedImage, EditError> crop_rotate_apply(DecodedImage image, const CropRotate& crop) {
  if (crop.rect_w == 0 || crop.rect_h == 0) return make_unexpected(EditError{EditError::Kind::EmptyRect});
  if (!(std::fabs(crop.rotation_deg) <= 45.0f)) {
    return make_unexpected(EditError{EditError::Kind::RotationOutOfRange, crop.rotation_deg});
  }
  if (std::fabs(crop.rotation_deg) >= 0.0001f) image = rotate(image, crop.rotation_deg);
  if (saturating_add(crop.rect_x, crop.rect_w) > image.width ||
      saturating_add(crop.rect_y, crop.rect_h) > image.height) {
    return make_unexpected(EditError{EditError::Kind::RectOutOfBounds});
  }
  if (crop.rect_x == 0 && crop.rect_y == 0 && crop.rect_w == image.width && crop.rect_h == image.height) {
    return image;
  }
  DecodedImage cut;
  cut.width = crop.rect_w;
  cut.height = crop.rect_h;
  const std::size_t row_bytes = std::size_t{crop.rect_w} * 4;
  const std::size_t stride = std::size_t{image.width} * 4;
  cut.pixels.resize(row_bytes * crop.rect_h);
  for (std::size_t j = 0; j < crop.rect_h; ++j) {
    const std::uint8_t* from = &image.pixels[(crop.rect_y + j) * stride + std::size_t{crop.rect_x} * 4];
    std::copy(from, from + row_bytes, &cut.pixels[j * row_bytes]);
  }
  return cut;
}

}  // namespace quillory
