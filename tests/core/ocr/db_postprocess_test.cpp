// Turning a probability map into scored line quads.
#include "core/ocr/db_postprocess.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

struct Map {
  std::uint32_t w, h;
  std::vector<float> values;
  Map(std::uint32_t width, std::uint32_t height) : w(width), h(height), values(std::size_t{width} * height, 0.0f) {}
  void block(std::uint32_t x0, std::uint32_t y0, std::uint32_t bw, std::uint32_t bh, float value) {
    for (std::uint32_t y = y0; y < y0 + bh; ++y) {
      for (std::uint32_t x = x0; x < x0 + bw; ++x) values[std::size_t{y} * w + x] = value;
    }
  }
  std::vector<ScoredQuad> boxes(float ratio = 1.0f, std::uint32_t source = 32) const {
    return db_boxes_from_map(values, w, h, DbMapping{ratio, ratio, source, source}, DbParams{});
  }
};

void expect_quad(const ScoredQuad& box, const Quad& quad, float score) {
  for (std::size_t i = 0; i < 8; ++i) EXPECT_NEAR(box.quad[i], quad[i], 1e-4f) << i;
  EXPECT_NEAR(box.score, score, 1e-6f);
}

TEST(DbBoxes, GrowsASolidBlockByTheUnclipDistance) {
  Map map(32, 32);
  map.block(10, 20, 4, 4, 0.9f);
  const auto boxes = map.boxes();
  ASSERT_EQ(boxes.size(), 1u);
  expect_quad(boxes[0], {8.875f, 18.875f, 14.125f, 18.875f, 14.125f, 24.125f, 8.875f, 24.125f}, 0.9f);
}

TEST(DbBoxes, MapsBackThroughTheRatios) {
  Map map(32, 32);
  map.block(4, 5, 20, 6, 0.8f);
  const auto boxes = map.boxes(0.5f, 64);
  ASSERT_EQ(boxes.size(), 1u);
  expect_quad(boxes[0], {2.0625f, 4.0625f, 51.9375f, 4.0625f, 51.9375f, 25.9375f, 2.0625f, 25.9375f}, 0.8f);
}

TEST(DbBoxes, DropsWhatIsTooSmallOrTooFaint) {
  struct Case {
    const char* name;
    std::uint32_t bw, bh;
    float value;
  };
  for (const Case& c : {Case{"at the threshold", 8, 8, 0.3f}, Case{"one pixel", 1, 1, 0.9f}, Case{"a pair", 2, 1, 0.9f},
                        Case{"3 x 3", 3, 3, 0.9f}, Case{"faint", 10, 8, 0.5f}}) {
    Map map(32, 32);
    map.block(5, 5, c.bw, c.bh, c.value);
    EXPECT_TRUE(map.boxes().empty()) << c.name;
  }
}

TEST(DbBoxes, RegionsAreFourConnectedAndClampedToThePhoto) {
  Map map(32, 32);
  map.block(0, 0, 6, 6, 0.9f);  // on the corner of the map
  map.block(6, 6, 6, 6, 0.9f);  // touches it only diagonally
  const auto boxes = map.boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].quad[0], 0.0f);
  EXPECT_EQ(boxes[0].quad[1], 0.0f);
  EXPECT_GT(boxes[1].quad[0], 3.0f);
}

TEST(DbBoxes, KeepsTheThousandLargestRegions) {
  // 1024 one-pixel regions never make boxes; what matters is which regions are examined.
  Map map(128, 128);
  for (std::uint32_t y = 0; y < 64; y += 2) {
    for (std::uint32_t x = 0; x < 128; x += 2) map.values[std::size_t{y} * 128 + x] = 0.9f;
  }
  map.block(0, 100, 8, 8, 0.9f);  // met last in scan order, but the largest
  const auto boxes = map.boxes(1.0f, 128);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NEAR(boxes[0].quad[1], 97.375f, 1e-4f);
}

TEST(DbGeometry, HullRectangleAndCornerOrder) {
  const std::vector<Point2> hull = db_convex_hull({{0, 0}, {2, 0}, {1, 0}, {2, 2}, {0, 2}, {1, 1}, {0, 0}});
  EXPECT_EQ(hull.size(), 4u);  // collinear and inner points dropped
  const Rect4 rect = db_min_area_rect(hull);
  const Rect4 ordered = db_order_corners(rect);
  EXPECT_EQ(ordered[0].x, 0.0f);
  EXPECT_EQ(ordered[0].y, 0.0f);
  EXPECT_EQ(ordered[2].x, 2.0f);
  EXPECT_EQ(ordered[2].y, 2.0f);
  EXPECT_EQ(db_min_area_rect(std::vector<Point2>{}), (Rect4{}));
  const Rect4 degenerate{Point2{1, 1}, Point2{1, 1}, Point2{1, 1}, Point2{1, 1}};
  EXPECT_EQ(db_unclip_rect(degenerate, 1.5f)[0].x, 1.0f);
}

}  // namespace
}  // namespace quillory
