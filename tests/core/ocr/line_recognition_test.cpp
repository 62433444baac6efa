// Cutting a line out of a photo, the recogniser's input, and decoding its output.
#include "core/ocr/line_recognition.h"

#include <gtest/gtest.h>

#include <array>

namespace quillory {
namespace {

Quad box(float x, float y, float w, float h) { return {x, y, x + w, y, x + w, y + h, x, y + h}; }

DecodedImage gradient(std::uint32_t w, std::uint32_t h) {
  DecodedImage image{std::vector<std::uint8_t>(std::size_t{w} * h * 4), w, h};
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = image.pixels.data() + (std::size_t{y} * w + x) * 4;
      p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(y), p[2] = 0, p[3] = 255;
    }
  }
  return image;
}

TEST(LineCrop, SizesTurnsTallLinesAndSurvivesDegenerateQuads) {
  const DecodedImage photo = gradient(100, 100);
  struct Case {
    Quad quad;
    std::uint32_t w, h;
  };
  const std::vector<Case> cases = {
      {box(10, 10, 20, 60), 60, 20},   // turned
      {box(10, 10, 20, 30), 30, 20},   // exactly 1.5: turned
      {box(10, 10, 21, 31), 21, 31},   // below 1.5: as it stands
      {box(10, 10, 0.4f, 5), 5, 1},    // narrower than half a pixel: 1 wide, then turned
      {box(40, 40, 0, 0), 1, 1},       // every corner equal: the bounding-box fallback
  };
  for (const Case& c : cases) {
    const DecodedImage crop = ocr_line_crop(photo, c.quad);
    EXPECT_EQ(crop.width, c.w) << c.quad[2] - c.quad[0];
    EXPECT_EQ(crop.height, c.h);
    EXPECT_EQ(crop.pixels.size(), std::size_t{c.w} * c.h * 4);
  }
  // An upright crop samples pixel centres: its first pixel is the photo's pixel (10, 10).
  const DecodedImage crop = ocr_line_crop(photo, box(10, 10, 21, 31));
  EXPECT_EQ(crop.pixels[0], 10);
  EXPECT_EQ(crop.pixels[1], 10);
  // A turned crop's top edge becomes its left edge: its first row runs down the quad's right side.
  const DecodedImage turned = ocr_line_crop(photo, box(10, 10, 20, 60));
  EXPECT_EQ(turned.pixels[0], 29);  // x of the crop's last column
  EXPECT_EQ(turned.pixels[1], 10);
}

TEST(LineCrop, AQuadSeenAtAnAngleIsReadThroughItsPerspective) {
  // A known map with perspective terms carries the rectangle 80 x 30 onto the quad; the crop,
  // whatever size it takes, must read each of its pixel centres where that map puts them.
  const auto map = [](double u, double v) {
    const double d = 0.002 * u + 0.001 * v + 1.0;
    return std::array<double, 2>{(u + 0.1 * v + 10) / d, (0.05 * u + v + 20) / d};
  };
  Quad quad{};
  const double corners[4][2] = {{0, 0}, {80, 0}, {80, 30}, {0, 30}};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto [x, y] = map(corners[i][0], corners[i][1]);
    quad[2 * i] = static_cast<float>(x);
    quad[2 * i + 1] = static_cast<float>(y);
  }
  const DecodedImage photo = gradient(120, 120);
  const DecodedImage crop = ocr_line_crop(photo, quad);
  ASSERT_LT(crop.height * 3, crop.width * 2) << "not turned";
  for (std::uint32_t v : {0u, crop.height / 2, crop.height - 1}) {
    for (std::uint32_t u : {0u, crop.width / 3, crop.width - 1}) {
      const auto [x, y] = map((u + 0.5) * 80.0 / crop.width, (v + 0.5) * 30.0 / crop.height);
      // The photo's red is its column and green its row, so a sample reads back its place.
      const std::uint8_t* p = crop.pixels.data() + (std::size_t{v} * crop.width + u) * 4;
      EXPECT_NEAR(p[0], x - 0.5, 1.0) << u << "," << v;
      EXPECT_NEAR(p[1], y - 0.5, 1.0) << u << "," << v;
    }
  }
}

TEST(RecognizerInput, ScalesToHeight48AndPadsTo320) {
  const RecognizerInput narrow = ocr_rec_preprocess(DecodedImage{std::vector<std::uint8_t>(100 * 48 * 4, 255), 100, 48});
  EXPECT_EQ(narrow.width, 100u);
  EXPECT_EQ(narrow.padded_width, 320u);
  ASSERT_EQ(narrow.tensor.size(), 3u * 48 * 320);
  EXPECT_FLOAT_EQ(narrow.tensor[99], 1.0f);
  EXPECT_EQ(narrow.tensor[100], 0.0f);  // padding
  const RecognizerInput wide = ocr_rec_preprocess(DecodedImage{std::vector<std::uint8_t>(5000 * 10 * 4, 0), 5000, 10});
  EXPECT_EQ(wide.width, 4096u);
  EXPECT_EQ(wide.padded_width, 4096u);
}

TEST(CtcDecode, CollapsesRepeatsBetweenBlanks) {
  const std::vector<std::string> dictionary = ocr_dictionary_from_metadata("a\nb");
  ASSERT_EQ(dictionary, (std::vector<std::string>{"", "a", "b", " "}));
  // Each step as (class, its value); the other classes get 0.
  auto decode = [&](std::vector<std::pair<std::size_t, float>> steps) {
    std::vector<float> values(steps.size() * 4, 0.0f);
    for (std::size_t t = 0; t < steps.size(); ++t) values[t * 4 + steps[t].first] = steps[t].second;
    auto decoded = ctc_greedy_decode(values, steps.size(), 4, dictionary);
    EXPECT_TRUE(decoded);
    return decoded.value_or(std::nullopt);
  };
  EXPECT_EQ(decode({{1, 1}, {1, 1}, {0, 1}, {1, 1}})->text, "aa");
  EXPECT_EQ(decode({{1, 1}, {1, 1}, {1, 1}})->text, "a");
  EXPECT_EQ(decode({{0, 1}, {1, 1}, {2, 1}, {2, 1}})->text, "ab");
  EXPECT_FALSE(decode({{0, 1}, {0, 1}}));
  const auto ab = decode({{1, 0.9f}, {1, 0.8f}, {2, 0.6f}});
  EXPECT_EQ(ab->text, "ab");
  EXPECT_FLOAT_EQ(ab->confidence, 0.75f);

  std::vector<float> values(98, 0.0f);
  auto wrong = ctc_greedy_decode(values, 1, 98, std::vector<std::string>(97));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), "recognizer emits 98 classes but the dictionary has 97");
  EXPECT_FALSE(ctc_greedy_decode(values, 2, 4, dictionary));
}

TEST(CtcDictionary, SplitsLinesAndDropsOnlyTheCarriageReturnBeforeAFeed) {
  EXPECT_EQ(ocr_dictionary_from_metadata("a\nb\r\n"), (std::vector<std::string>{"", "a", "b", " "}));
  EXPECT_EQ(ocr_dictionary_from_metadata(" x\r"), (std::vector<std::string>{"", " x\r", " "}));
}

}  // namespace
}  // namespace quillory
