// Scoring image embeddings against label vectors, and the scene model's input.
#include "core/tags/tag_image_score.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/tags/clip_preprocess.h"

namespace quillory {
namespace {

// Eight labels of dimension 8: row i is the unit vector along axis i.
LabelEmbeddings axes(std::size_t rows = 8) {
  LabelEmbeddings e;
  e.dim = 8;
  e.values.assign(rows * 8, 0.0f);
  for (std::size_t i = 0; i < rows; ++i) e.values[i * 8 + i % 8] = 1.0f;
  return e;
}

TEST(LabelScores, KeepsAtMostFourAboveTheThresholdBestFirst) {
  // Two equal labels split the mass and keep vocabulary order; a clearly closer one takes it all.
  std::vector<float> v(8, 0.0f);
  v[3] = 1.0f, v[0] = 1.0f;
  auto scores = label_scores(v, axes());
  ASSERT_EQ(scores.size(), 2u);
  EXPECT_EQ(scores[0].first, 0u);
  EXPECT_EQ(scores[1].first, 3u);
  EXPECT_EQ(scores[0].second, scores[1].second);
  v[5] = 1.5f;
  scores = label_scores(v, axes());
  ASSERT_EQ(scores.size(), 1u);
  EXPECT_EQ(scores[0].first, 5u);

  // Six equal labels share the mass (about 1/6 each): the first four, in vocabulary order.
  LabelEmbeddings six = axes(6);
  std::vector<float> even(8, 0.0f);
  for (std::size_t i = 0; i < 6; ++i) even[i] = 1.0f;
  scores = label_scores(even, six);
  ASSERT_EQ(scores.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(scores[i].first, i);
    EXPECT_NEAR(scores[i].second, 1.0f / 6.0f, 1e-6f);
  }
}

TEST(LabelScores, GivesNothingForEmbeddingsThatCannotBeScored) {
  const LabelEmbeddings e = axes();
  EXPECT_TRUE(label_scores(std::vector<float>(7, 1.0f), e).empty());
  EXPECT_TRUE(label_scores(std::vector<float>(8, 0.0f), e).empty());
  std::vector<float> nan(8, 1.0f);
  nan[2] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(label_scores(nan, e).empty());
  LabelEmbeddings empty;
  empty.dim = 8;
  EXPECT_TRUE(label_scores(std::vector<float>(8, 1.0f), empty).empty());
}

TEST(ClipPreprocess, ScalesTheShorterSideTo224AndCutsTheCentre) {
  struct Case {
    std::uint32_t w, h;
    ClipLayout expected;
  };
  const std::vector<Case> cases = {
      {224, 224, {224, 224, 0, 0}},
      {224, 300, {224, 300, 0, 38}},
      {512, 384, {299, 224, 37, 0}},
      {1000, 10, {22400, 224, 11088, 0}},
  };
  for (const Case& c : cases) {
    const ClipLayout got = clip_layout(c.w, c.h);
    EXPECT_EQ(got.width, c.expected.width) << c.w << "x" << c.h;
    EXPECT_EQ(got.height, c.expected.height);
    EXPECT_EQ(got.left, c.expected.left);
    EXPECT_EQ(got.top, c.expected.top);
  }
}

// Catmull-Rom's weight at distance d (a = -0.5), as the scene model's own preprocessing uses.
double catmull_rom(double d) {
  d = std::abs(d);
  if (d <= 1) return 1.5 * d * d * d - 2.5 * d * d + 1;
  if (d < 2) return -0.5 * d * d * d + 2.5 * d * d - 4 * d + 2;
  return 0;
}

TEST(ClipPreprocess, AnUpscaledEdgeRingsAsCatmullRomDoes) {
  // 112 x 112, black left of column 56 and 200 from it on, doubled to 224: output column j reads
  // the source at j / 2 - 0.25, four taps, rounded to bytes.
  DecodedImage image{std::vector<std::uint8_t>(112 * 112 * 4, 255), 112, 112};
  for (std::size_t y = 0; y < 112; ++y) {
    for (std::size_t x = 0; x < 112; ++x) {
      std::uint8_t* p = image.pixels.data() + (y * 112 + x) * 4;
      p[0] = p[1] = p[2] = x < 56 ? 0 : 200;
    }
  }
  const std::vector<float> input = clip_preprocess(image);
  ASSERT_EQ(input.size(), kClipInputValues);
  for (std::size_t j = 106; j < 118; ++j) {
    const double at = j / 2.0 - 0.25;
    const auto left = static_cast<std::ptrdiff_t>(std::floor(at));
    double sum = 0;
    for (std::ptrdiff_t tap = left - 1; tap <= left + 2; ++tap) sum += catmull_rom(at - tap) * (tap < 56 ? 0 : 200);
    const double expected = std::clamp(std::round(sum), 0.0, 255.0);
    const double red = (input[100 * 224 + j] * 0.26862954 + 0.48145466) * 255.0;
    EXPECT_NEAR(red, expected, 1.01) << j;
  }
}

TEST(ClipPreprocess, NormalisesThePlanesRGBFromTheCroppedRows) {
  // 224 x 300, not resampled: row 38 is the crop's first row.
  DecodedImage image{std::vector<std::uint8_t>(224 * 300 * 4, 0), 224, 300};
  for (std::size_t x = 0; x < 224; ++x) {
    std::uint8_t* p = image.pixels.data() + (38 * 224 + x) * 4;
    p[0] = 255, p[1] = 0, p[2] = 51;
  }
  const std::vector<float> input = clip_preprocess(image);
  ASSERT_EQ(input.size(), kClipInputValues);
  constexpr std::size_t plane = 224 * 224;
  EXPECT_FLOAT_EQ(input[0], (1.0f - 0.48145466f) / 0.26862954f);
  EXPECT_FLOAT_EQ(input[plane], (0.0f - 0.4578275f) / 0.26130258f);
  EXPECT_FLOAT_EQ(input[2 * plane], (0.2f - 0.40821073f) / 0.27577711f);
  EXPECT_FLOAT_EQ(input[224], -0.48145466f / 0.26862954f);  // the crop's second row is black

  const std::vector<float> black = clip_preprocess(DecodedImage{});
  ASSERT_EQ(black.size(), kClipInputValues);
  EXPECT_FLOAT_EQ(black[plane - 1], -0.48145466f / 0.26862954f);
  EXPECT_FLOAT_EQ(black[3 * plane - 1], -0.40821073f / 0.27577711f);
}

}  // namespace
}  // namespace quillory
