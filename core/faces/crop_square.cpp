#include "core/faces/crop_square.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillory {
namespace {

constexpr double kLargest = std::numeric_limits<std::uint32_t>::max();

std::uint32_t to_pixels(double value) {
  const double rounded = std::round(value);  // halves away from zero
  if (!(rounded > 0)) return 0;
  return rounded >= kLargest ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(rounded);
}

// Where the square starts along one axis: centred on the face, then moved back inside.
double square_start(double start, double extent, double full, double side) {
  double at = (start + extent / 2) * full - side / 2;
  if (std::isnan(at) || at > full - side) at = full - side;
  return std::max(at, 0.0);
}

}  // namespace

CropRegion crop_region(std::uint32_t width, std::uint32_t height, const FaceBox& box) {
  if (width == 0 || height == 0) return {};
  const double full_w = width;
  const double full_h = height;
  // fmax takes the other value when one is not a number.
  const double wanted = std::ceil(2 * std::fmax(box.w * full_w, box.h * full_h));
  const double shorter = std::min(full_w, full_h);
  const double side = std::max(std::isnan(wanted) ? shorter : std::min(shorter, wanted), 1.0);
  const std::uint32_t left = to_pixels(square_start(box.x, box.w, full_w, side));
  const std::uint32_t top = to_pixels(square_start(box.y, box.h, full_h, side));
  const std::uint32_t square = to_pixels(side);
  CropRegion region;
  region.left = std::min(left, width);
  region.top = std::min(top, height);
  region.width = std::min(width - region.left, square);
  region.height = std::min(height - region.top, square);
  return region;
}

std::uint32_t crop_decode_edge(const FaceBox& box) {
  const double larger = std::fmax(box.w, box.h);
  const double share = std::min(2 * larger, 1.0);
  if (std::isnan(larger) || !(share > 0)) return std::numeric_limits<std::uint32_t>::max();
  const double edge = std::ceil(512 / share);
  return edge >= kLargest ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(edge);
}

}  // namespace quillory
