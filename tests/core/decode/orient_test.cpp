#include "core/decode/orient.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

// A picture whose every pixel holds its own index in the red channel.
DecodedImage numbered(std::uint32_t width, std::uint32_t height) {
  DecodedImage image{std::vector<std::uint8_t>(std::size_t{width} * height * 4), width, height};
  for (std::uint32_t i = 0; i < width * height; ++i) {
    image.pixels[i * 4] = static_cast<std::uint8_t>(i);
    image.pixels[i * 4 + 3] = 255;
  }
  return image;
}

std::vector<int> red_rows(const DecodedImage& image) {
  std::vector<int> out;
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    out.push_back(image.pixels[i]);
  }
  return out;
}

TEST(OrientImage, EachExifOrientation) {
  // Source 3 x 2:   0 1 2
  //                 3 4 5
  struct Case {
    std::uint32_t orientation, width, height;
    std::vector<int> pixels;
  };
  const Case cases[] = {
      {1, 3, 2, {0, 1, 2, 3, 4, 5}}, {2, 3, 2, {2, 1, 0, 5, 4, 3}},  // mirrored left-right
      {3, 3, 2, {5, 4, 3, 2, 1, 0}},                                 // 180°
      {4, 3, 2, {3, 4, 5, 0, 1, 2}},                                 // mirrored top-bottom
      {5, 2, 3, {0, 3, 1, 4, 2, 5}},                                 // transposed
      {6, 2, 3, {3, 0, 4, 1, 5, 2}},  // 90° clockwise: top row is the left column, bottom up
      {7, 2, 3, {5, 2, 4, 1, 3, 0}},  // transversed
      {8, 2, 3, {2, 5, 1, 4, 0, 3}},  // 270° clockwise
      {0, 3, 2, {0, 1, 2, 3, 4, 5}}, {9, 3, 2, {0, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    const DecodedImage out = orient_image(numbered(3, 2), c.orientation);
    EXPECT_EQ(out.width, c.width);
    EXPECT_EQ(out.height, c.height);
    EXPECT_EQ(red_rows(out), c.pixels);
  }
}

TEST(OrientImage, SixOnFourByTwo) {
  const DecodedImage out = orient_image(numbered(4, 2), 6);
  EXPECT_EQ(out.width, 2u);
  EXPECT_EQ(out.height, 4u);
  // The top row is the source's left column read bottom to top: 4 then 0.
  EXPECT_EQ(red_rows(out), (std::vector<int>{4, 0, 5, 1, 6, 2, 7, 3}));
}

}  // namespace
}  // namespace quillory
