// The text detector's input size, resampling and tensor layout.
#include "core/ocr/detector_input.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

TEST(DetectorInput, RoundsSidesToMultiplesOf32WithinTheCap) {
  struct Case {
    std::uint32_t w, h, tw, th;
  };
  const std::vector<Case> cases = {{4032, 3024, 960, 736}, {1920, 1080, 960, 544}, {640, 480, 640, 480},
                                   {100, 50, 96, 64},      {112, 40, 128, 32},     {1, 1, 32, 32},
                                   {960, 16, 960, 32},     {961, 100, 960, 96}};
  for (const Case& c : cases) {
    const DetectorSize size = detector_target_size(c.w, c.h);
    EXPECT_EQ(size.width, c.tw) << c.w << "x" << c.h;
    EXPECT_EQ(size.height, c.th) << c.w << "x" << c.h;
  }
}

TEST(DetectorInput, CopiesSizesThatFitAndOrdersPlanesBlueGreenRed) {
  DecodedImage image{std::vector<std::uint8_t>(64 * 32 * 4, 0), 64, 32};
  image.pixels[0] = 255;  // red of the first pixel
  image.pixels[6] = 255;  // blue of the second
  const DetectorInput input = ocr_det_preprocess(image);
  EXPECT_EQ(input.width, 64u);
  EXPECT_EQ(input.ratio_w, 1.0f);
  constexpr std::size_t plane = 64 * 32;
  ASSERT_EQ(input.tensor.size(), 3 * plane);
  EXPECT_FLOAT_EQ(input.tensor[0], (0.0f - 0.485f) / 0.229f);        // blue plane, first pixel
  EXPECT_FLOAT_EQ(input.tensor[1], (1.0f - 0.485f) / 0.229f);        // blue plane, second pixel
  EXPECT_FLOAT_EQ(input.tensor[2 * plane], (1.0f - 0.406f) / 0.225f);  // red plane, first pixel
}

TEST(DetectorInput, EnlargesTinyImagesAndAveragesBlocksWhenReducing) {
  const DetectorInput tiny = ocr_det_preprocess(DecodedImage{{10, 20, 30, 255}, 1, 1});
  EXPECT_EQ(tiny.width, 32u);
  EXPECT_EQ(tiny.height, 32u);
  EXPECT_EQ(tiny.ratio_w, 32.0f);
  EXPECT_FLOAT_EQ(tiny.tensor[32 * 32 + 5], (20.0f / 255.0f - 0.456f) / 0.224f);

  // 4 x 2 to 2 x 1: each output pixel averages a 2 x 2 block, halves rounding up.
  DecodedImage image{std::vector<std::uint8_t>(4 * 2 * 4, 0), 4, 2};
  for (std::size_t i : {0u, 1u, 4u}) image.pixels[i * 4] = 1;
  const DecodedImage reduced = block_average_reduce(image, 2, 1);
  EXPECT_EQ(reduced.pixels[0], 1);  // (1 + 1 + 1 + 0) / 4 = 0.75
  EXPECT_EQ(reduced.pixels[4], 0);
}

}  // namespace
}  // namespace quillory
