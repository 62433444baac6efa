/*
 * Turns a map of per-pixel scores into scored four-corner boxes in source image coordinates. The
 * map is thresholded to a bitmap and split into connected regions; each region is reduced to its
 * convex hull and then to the smallest enclosing rectangle, which is scored against the map,
 * enlarged, scaled and given a fixed corner order. Regions that are too small or score too low
 * drop out on the way. The functions share no state, and the map must hold width * height values
 * in row order.
 */
#include "core/ocr/db_postprocess.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/ocr/float_order.h"

namespace quillory {

namespace {

// Lengths at or below this count as zero, which guards the divisions by edge length and perimeter.
constexpr float kEpsilon = 1.1920929e-7f;

Point2 operator-(Point2 a, Point2 b) { return {a.x - b.x, a.y - b.y}; }
Point2 operator+(Point2 a, Point2 b) { return {a.x + b.x, a.y + b.y}; }
Point2 operator*(float s, Point2 p) { return {s * p.x, s * p.y}; }
float cross(Point2 u, Point2 v) { return u.x * v.y - u.y * v.x; }
float length(Point2 p) { return std::sqrt(p.x * p.x + p.y * p.y); }
float dot(Point2 a, Point2 b) { return a.x * b.x + a.y * b.y; }

bool point_less(const Point2& a, const Point2& b) {
  if (float_total_key(a.x) != float_total_key(b.x)) return float_total_less(a.x, b.x);
  return float_total_less(a.y, b.y);
}

// Shoelace formula: half the absolute sum of the cross products of neighbouring corners, so the
// winding does not matter. For (0,0), (2,0), (2,1), (0,1) the products are 0, 2, 2, 0 and the area
// is 2.
float quad_area(const Rect4& r) {
  float sum = 0.0f;
  for (std::size_t i = 0; i < 4; ++i) sum += cross(r[i], r[(i + 1) % 4]);
  return std::abs(sum) / 2.0f;
}

// Two adjacent sides are enough because the input is a rectangle; one collapsed to a line or a
// point gives 0.
float shorter_side(const Rect4& r) { return std::min(length(r[1] - r[0]), length(r[2] - r[1])); }

}  // namespace

// Flood fill over the four direct neighbours, so pixels touching only at a corner fall into
// separate regions. An explicit stack keeps large regions off the call stack, and regions come out
// in the row-by-row order of their first pixel.
std::vector<Region> db_regions(std::span<const std::uint8_t> bitmap, std::uint32_t width, std::uint32_t height) {
  std::vector<Region> regions;
  std::vector<std::uint8_t> visited(bitmap.size(), 0);
  std::vector<PixelXY> stack;
  auto index = [width](std::uint32_t x, std::uint32_t y) { return std::size_t{y} * width + x; };
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      if (bitmap[index(x, y)] == 0 || visited[index(x, y)] != 0) continue;
      Region region;
      visited[index(x, y)] = 1;
      stack.push_back({x, y});
      while (!stack.empty()) {
        const PixelXY p = stack.back();
        stack.pop_back();
        region.push_back(p);
        auto visit = [&](std::uint32_t nx, std::uint32_t ny) {
          const std::size_t i = index(nx, ny);
          if (bitmap[i] != 0 && visited[i] == 0) {
            // Marked when pushed rather than when popped, so a pixel with several neighbours in
            // the region enters the stack once.
            visited[i] = 1;
            stack.push_back({nx, ny});
          }
        };
        // The edge tests come before the arithmetic because the coordinates are unsigned: x - 1 at
        // 0 would wrap round.
        if (p.x > 0) visit(p.x - 1, p.y);
        if (p.x + 1 < width) visit(p.x + 1, p.y);
        if (p.y > 0) visit(p.x, p.y - 1);
        if (p.y + 1 < height) visit(p.x, p.y + 1);
      }
      regions.push_back(std::move(region));
    }
  }
  return regions;
}

// Monotone chain: the sorted points are walked once forwards and once backwards, and each walk
// yields one half of the hull. Points that all lie on one line leave just their two ends.
std::vector<Point2> db_convex_hull(std::vector<Point2> points) {
  std::sort(points.begin(), points.end(), point_less);
  points.erase(std::unique(points.begin(), points.end(),
                           [](const Point2& a, const Point2& b) { return a.x == b.x && a.y == b.y; }),
               points.end());
  if (points.size() < 3) return points;
  auto chain = [](auto first, auto last) {
    std::vector<Point2> out;
    for (auto it = first; it != last; ++it) {
      // A cross product of zero or less means the last point lies on a straight line or a turn the
      // wrong way. With (0,0), (1,0) kept and (2,0) next it is 0, so (1,0) is dropped.
      while (out.size() >= 2 && cross(out.back() - out[out.size() - 2], *it - out[out.size() - 2]) <= 0.0f) {
        out.pop_back();
      }
      out.push_back(*it);
    }
    // The last point of each half is the first of the other and would otherwise appear twice.
    out.pop_back();
    return out;
  };
  std::vector<Point2> hull = chain(points.begin(), points.end());
  const std::vector<Point2> upper = chain(points.rbegin(), points.rend());
  hull.insert(hull.end(), upper.begin(), upper.end());
  return hull;
}

// A smallest enclosing rectangle has a side along some hull edge, so trying each edge direction is
// enough. One or two points give a rectangle of zero area with repeated corners.
Rect4 db_min_area_rect(std::span<const Point2> hull) {
  const std::size_t n = hull.size();
  if (n == 0) return Rect4{};
  if (n == 1) return Rect4{hull[0], hull[0], hull[0], hull[0]};
  if (n == 2) return Rect4{hull[0], hull[1], hull[1], hull[0]};
  std::optional<std::pair<float, Rect4>> best;
  for (std::size_t i = 0; i < n; ++i) {
    const Point2 edge = hull[(i + 1) % n] - hull[i];
    const float edge_length = length(edge);
    if (edge_length <= kEpsilon) continue;
    const Point2 u{edge.x / edge_length, edge.y / edge_length};
    const Point2 v{-u.y, u.x};
    float smin = std::numeric_limits<float>::infinity();
    float smax = -smin;
    float tmin = smin;
    float tmax = -smin;
    for (const Point2& p : hull) {
      // s and t are the point's coordinates along the edge and across it; their extremes are the
      // sides of the rectangle in that direction.
      const float s = dot(p, u);
      const float t = dot(p, v);
      smin = std::min(smin, s), smax = std::max(smax, s);
      tmin = std::min(tmin, t), tmax = std::max(tmax, t);
    }
    const Rect4 rect{smin * u + tmin * v, smax * u + tmin * v, smax * u + tmax * v, smin * u + tmax * v};
    const float area = quad_area(rect);
    // The strict comparison keeps the earliest edge when areas tie.
    if (!best || area < best->first) best.emplace(area, rect);
  }
  if (!best) return Rect4{hull[0], hull[0], hull[0], hull[0]};
  return best->second;
}

// Averages the map over the pixels inside the rectangle, looking only at its bounding box clamped
// to the map. Returns 0 when no pixel falls inside.
float db_box_score(std::span<const float> map, std::uint32_t width, std::uint32_t height, const Rect4& rect) {
  float min_x = rect[0].x, max_x = rect[0].x, min_y = rect[0].y, max_y = rect[0].y;
  for (const Point2& p : rect) {
    min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
  }
  auto bound = [](float value, std::uint32_t size) {
    return static_cast<std::uint32_t>(std::clamp(value, 0.0f, static_cast<float>(size - 1)));
  };
  const std::uint32_t x0 = bound(std::floor(min_x), width), x1 = bound(std::ceil(max_x), width);
  const std::uint32_t y0 = bound(std::floor(min_y), height), y1 = bound(std::ceil(max_y), height);
  if (x0 > x1 || y0 > y1) return 0.0f;
  double sum = 0.0;
  std::size_t inside = 0;
  for (std::uint32_t y = y0; y <= y1; ++y) {
    for (std::uint32_t x = x0; x <= x1; ++x) {
      bool positive = false;
      bool negative = false;
      for (std::size_t i = 0; i < 4; ++i) {
        const Point2 s = rect[(i + 1) % 4];
        const Point2 e = rect[(i + 2) % 4] - s;
        const float k = e.x * (static_cast<float>(y) - s.y) - e.y * (static_cast<float>(x) - s.x);
        positive = positive || k > 1e-6f;
        negative = negative || k < -1e-6f;
      }
      // Inside means that the four edge tests do not disagree in sign, whichever way the corners
      // wind; the small tolerance counts pixels on an edge as inside. For the square (0,0) to
      // (2,2), pixel (3,1) gives -2 for the right edge and 6 for the left, so it is skipped.
      if (positive && negative) continue;
      sum += map[std::size_t{y} * width + x];
      ++inside;
    }
  }
  return inside == 0 ? 0.0f : static_cast<float>(sum / static_cast<double>(inside));
}

// Pushes each side outwards by ratio * area / perimeter. A 10 by 4 box with ratio 1.5 gives 60 /
// 28, about 2.14, and grows to about 14.29 by 8.29.
Rect4 db_unclip_rect(const Rect4& rect, float ratio) {
  const auto& [a, b, c, d] = rect;
  const float perimeter = length(b - a) + length(c - b) + length(d - c) + length(a - d);
  if (perimeter <= kEpsilon) return rect;
  const float distance = ratio * quad_area(rect) / perimeter;
  const float ab = length(b - a);
  const float ad = length(d - a);
  if (ab <= kEpsilon && ad <= kEpsilon) return rect;
  Point2 u = ab > kEpsilon ? (1.0f / ab) * (b - a) : Point2{};
  Point2 v = ad > kEpsilon ? (1.0f / ad) * (d - a) : Point2{};
  // A side too short to have a direction borrows the perpendicular of the other; both being too
  // short was ruled out above.
  if (ab <= kEpsilon) u = {-v.y, v.x};
  if (ad <= kEpsilon) v = {-u.y, u.x};
  const Point2 m = 0.25f * a + 0.25f * b + 0.25f * c + 0.25f * d;
  const float w = ab / 2.0f + distance;
  const float h = ad / 2.0f + distance;
  return Rect4{m - w * u - h * v, m + w * u - h * v, m + w * u + h * v, m - w * u + h * v};
}

// Sorting by x puts the two left corners first; within each pair the smaller y is the top one. The
// result runs top left, top right, bottom right, bottom left, with y growing downwards.
Rect4 db_order_corners(Rect4 points) {
  std::stable_sort(points.begin(), points.end(), point_less);
  auto upper_first = [](Point2 first, Point2 second) {
    return float_total_less(second.y, first.y) ? std::pair{second, first} : std::pair{first, second};
  };
  const auto [top_left, bottom_left] = upper_first(points[0], points[1]);
  const auto [top_right, bottom_right] = upper_first(points[2], points[3]);
  return Rect4{top_left, top_right, bottom_right, bottom_left};
}

std::optional<ScoredQuad> db_region_box(const Region& region, std::span<const float> map, std::uint32_t width,
                                        std::uint32_t height, const DbMapping& mapping, const DbParams& params) {
  std::vector<Point2> points;
  points.reserve(region.size());
  for (const PixelXY& p : region) points.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
  const std::vector<Point2> hull = db_convex_hull(std::move(points));
  const Rect4 rect = db_min_area_rect(hull);
  if (params.min_size > shorter_side(rect)) return std::nullopt;
  // Scored before growing, so the margin added below does not dilute the mean.
  const float score = db_box_score(map, width, height, rect);
  if (params.box_thresh > score) return std::nullopt;
  Rect4 grown = db_unclip_rect(rect, params.unclip_ratio);
  // Still measured in map pixels, before the division by the mapping ratios.
  if (shorter_side(grown) < params.min_size + 2.0f) return std::nullopt;
  for (Point2& p : grown) {
    // The ratios are map size over source size: with ratio_w 0.5, x = 100 in the map becomes 200
    // in the source.
    p.x = std::clamp(p.x / mapping.ratio_w, 0.0f, static_cast<float>(mapping.source_w));
    p.y = std::clamp(p.y / mapping.ratio_h, 0.0f, static_cast<float>(mapping.source_h));
  }
  // Ordered after clamping, since clamping can move corners.
  const Rect4 ordered = db_order_corners(grown);
  ScoredQuad out;
  for (std::size_t i = 0; i < 4; ++i) {
    out.quad[2 * i] = ordered[i].x;
    out.quad[2 * i + 1] = ordered[i].y;
  }
  out.score = score;
  return out;
}

std::vector<ScoredQuad> db_boxes_from_map(std::span<const float> map, std::uint32_t width, std::uint32_t height,
                                          const DbMapping& mapping, const DbParams& params) {
  std::vector<std::uint8_t> bitmap(map.size());
  for (std::size_t i = 0; i < map.size(); ++i) bitmap[i] = map[i] > params.thresh ? 1 : 0;
  std::vector<Region> regions = db_regions(bitmap, width, height);
  // Above the limit the largest regions win, and equal sizes keep their scan order. Below it
  // nothing is sorted, so boxes follow the scan.
  if (regions.size() > kMaxRegions) {
    std::stable_sort(regions.begin(), regions.end(),
                     [](const Region& a, const Region& b) { return a.size() > b.size(); });
    regions.resize(kMaxRegions);
  }
  std::vector<ScoredQuad> boxes;
  for (const Region& region : regions) {
    if (auto box = db_region_box(region, map, width, height, mapping, params)) boxes.push_back(*box);
  }
  return boxes;
}

}  // namespace quillory
