#pragma once
// Turning the text detector's probability map into scored line quads: binarise, gather 4-connected
// regions, fit each a minimum-area rectangle, score it on the map, grow it outward (unclip), map
// it back to the photo's pixels and order its corners. Pure arithmetic in 32-bit floats.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/ocr/ocr_types.h"

namespace quillory {

struct DbParams {
  float thresh = 0.3f;        // binarisation threshold of the map
  float box_thresh = 0.6f;    // minimum mean probability inside a box
  float unclip_ratio = 1.5f;  // how far a box grows
  float min_size = 3.0f;      // smallest box side kept, in map pixels
};

struct ScoredQuad {
  Quad quad{};
  float score = 0.0f;
};

struct Point2 {
  float x = 0.0f;
  float y = 0.0f;
  friend bool operator==(const Point2&, const Point2&) = default;
};
using Rect4 = std::array<Point2, 4>;

struct PixelXY {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};
using Region = std::vector<PixelXY>;

inline constexpr std::size_t kMaxRegions = 1000;

// Regions in the order their first pixel is met scanning rows; an explicit stack, no recursion.
std::vector<Region> db_regions(std::span<const std::uint8_t> bitmap, std::uint32_t width, std::uint32_t height);
std::vector<Point2> db_convex_hull(std::vector<Point2> points);
Rect4 db_min_area_rect(std::span<const Point2> hull);
float db_box_score(std::span<const float> map, std::uint32_t width, std::uint32_t height, const Rect4& rect);
Rect4 db_unclip_rect(const Rect4& rect, float ratio);
Rect4 db_order_corners(Rect4 points);

struct DbMapping {
  float ratio_w = 1.0f;  // resized size / source size
  float ratio_h = 1.0f;
  std::uint32_t source_w = 0;
  std::uint32_t source_h = 0;
};

std::optional<ScoredQuad> db_region_box(const Region& region, std::span<const float> map, std::uint32_t width,
                                        std::uint32_t height, const DbMapping& mapping, const DbParams& params);

std::vector<ScoredQuad> db_boxes_from_map(std::span<const float> map, std::uint32_t width, std::uint32_t height,
                                          const DbMapping& mapping, const DbParams& params);

}  // namespace quillory
