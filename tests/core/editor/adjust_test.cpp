#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/base/json_io.h"
#include "core/editor/adjust/adjust.h"
#include "core/editor/adjust/adjust_factors.h"
#include "core/editor/edit_stack_json.h"

namespace quillory {
namespace {

DecodedImage solid(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba) {
  DecodedImage image;
  image.width = width;
  image.height = height;
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i) image.pixels.insert(image.pixels.end(), rgba.begin(), rgba.end());
  return image;
}

// Deterministic noise, alpha included, so that the golden file does not depend on a library's generator.
DecodedImage noise(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
  DecodedImage image;
  image.width = width;
  image.height = height;
  for (std::size_t i = 0; i < std::size_t{width} * height * 4; ++i) {
    seed = seed * 1664525u + 1013904223u;
    image.pixels.push_back(static_cast<std::uint8_t>(seed >> 24));
  }
  return image;
}

// Every byte value as a grey pixel, plus each value in one channel at a time.
DecodedImage ramps() {
  DecodedImage image;
  image.width = 256;
  image.height = 4;
  for (int row = 0; row < 4; ++row) {
    for (int v = 0; v < 256; ++v) {
      const auto b = static_cast<std::uint8_t>(v);
      const std::uint8_t other = 128;
      image.pixels.push_back(row == 0 || row == 1 ? b : other);
      image.pixels.push_back(row == 0 || row == 2 ? b : other);
      image.pixels.push_back(row == 0 || row == 3 ? b : other);
      image.pixels.push_back(static_cast<std::uint8_t>(255 - v));
    }
  }
  return image;
}

Adjust one(float Adjust::*field, float value) {
  Adjust adjust;
  adjust.*field = value;
  return adjust;
}

std::array<std::uint8_t, 4> grey_after(const Adjust& adjust, std::array<std::uint8_t, 4> rgba) {
  const DecodedImage out = adjust_apply(solid(1, 1, rgba), adjust);
  return {out.pixels[0], out.pixels[1], out.pixels[2], out.pixels[3]};
}

TEST(Adjust, WorkedValues) {
  struct Case {
    Adjust adjust;
    std::array<std::uint8_t, 4> in, out;
  };
  const Case cases[] = {
      {one(&Adjust::exposure, 1), {128, 128, 128, 255}, {175, 175, 175, 255}},
      {one(&Adjust::exposure, -1), {200, 200, 200, 255}, {146, 146, 146, 255}},
      {one(&Adjust::contrast, 0.5f), {64, 64, 64, 255}, {0, 0, 0, 255}},
      {one(&Adjust::contrast, 0.5f), {192, 192, 192, 255}, {195, 195, 195, 255}},
      {one(&Adjust::brightness, 0.2f), {100, 100, 100, 9}, {130, 130, 130, 9}},
      {one(&Adjust::warmth, 1), {128, 128, 128, 255}, {152, 128, 97, 255}},
      {one(&Adjust::vibrance, 0.5f), {128, 128, 128, 255}, {128, 93, 93, 255}},
      {one(&Adjust::exposure, 3), {255, 255, 255, 0}, {255, 255, 255, 0}},
      // A grey keeps saturation 0 whatever the saturation.
      {one(&Adjust::saturation, 5), {90, 90, 90, 255}, {90, 90, 90, 255}},
      // Exactly the float nearest 1e-6 counts as unset.
      {one(&Adjust::exposure, 1e-6f), {17, 17, 17, 255}, {17, 17, 17, 255}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grey_after(c.adjust, c.in), c.out) << edit_stack_write_json({{c.adjust}});
  }
}

TEST(Adjust, LinearisingAndEncodingAloneGiveEveryByteBack) {
  DecodedImage ramp = ramps();
  const DecodedImage before = ramp;
  // Sharpness only, on a 1-pixel-high image: the per-pixel pass runs, the sharpening does not.
  ramp.height = 1;
  ramp.pixels.resize(256 * 4);
  const DecodedImage out = adjust_apply(ramp, one(&Adjust::sharpness, 1));
  EXPECT_TRUE(std::equal(out.pixels.begin(), out.pixels.end(), before.pixels.begin()));
}

// The table must give the formula's byte for every float; a mismatch can only sit next to a
// byte boundary, so those neighbourhoods are checked whole and the rest of 0..1 by sampling.
TEST(Adjust, EncodingTableGivesTheFormulasBytes) {
  const std::uint32_t one = std::bit_cast<std::uint32_t>(1.0f);
  const auto differs = [](std::uint32_t bits) {
    return encode_linear(std::bit_cast<float>(bits)) != encode_exact(std::bit_cast<float>(bits));
  };
  std::uint32_t mismatches = 0;
  constexpr std::uint32_t kStep = 997;
  for (std::uint32_t bits = 0; bits <= one; bits += kStep) {
    mismatches += differs(bits);
    const std::uint32_t next = std::min(bits + kStep, one);
    // Positive floats order by their bits: every float between two samples of different bytes.
    if (encode_exact(std::bit_cast<float>(bits)) != encode_exact(std::bit_cast<float>(next))) {
      for (std::uint32_t inner = bits + 1; inner < next; ++inner) mismatches += differs(inner);
    }
  }
  for (float v : {-1.0f, -0.0f, 1.5f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    mismatches += encode_linear(v) != encode_exact(v);
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST(Adjust, SharpeningNeedsThreeByThreeAndKeepsAlpha) {
  DecodedImage narrow = noise(2, 9, 7);
  EXPECT_EQ(adjust_apply(narrow, one(&Adjust::sharpness, 2)).pixels, narrow.pixels);
  // −1 pulls every pixel to its window's mean: on a flat field nothing moves.
  DecodedImage flat = solid(5, 4, {60, 70, 80, 33});
  EXPECT_EQ(adjust_apply(flat, one(&Adjust::sharpness, -1)).pixels, flat.pixels);
  DecodedImage dot = solid(3, 3, {100, 100, 100, 200});
  dot.pixels[4 * 4] = 130;
  const DecodedImage out = adjust_apply(dot, one(&Adjust::sharpness, 1));
  // Centre: mean (8 × 100 + 130) / 9 = 103.33; 130 + (130 − 103.33) = 156.67.
  EXPECT_EQ(out.pixels[4 * 4], 157);
  // Corner window of 4 holds the dot: mean 107.5, 100 − 7.5 = 92.5 rounds away from zero.
  EXPECT_EQ(out.pixels[0], 93);
  for (std::size_t i = 3; i < out.pixels.size(); i += 4) EXPECT_EQ(out.pixels[i], 200);
}

TEST(Adjust, AlphaIsNeverChanged) {
  Adjust all;
  float value = -0.9f;
  for (auto field : kAdjustFields) all.*field = (value += 0.17f);
  const DecodedImage in = noise(31, 17, 3);
  const DecodedImage out = adjust_apply(in, all);
  for (std::size_t i = 3; i < in.pixels.size(); i += 4) ASSERT_EQ(out.pixels[i], in.pixels[i]);
}

// Vectors worked out from the written rules by tests/core/editor/adjust_golden.py, not by this
// kernel; the interface's preview test reads the same file.
std::vector<std::uint8_t> unhex(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

TEST(Adjust, GoldenVectorsMatchTheKernel) {
  const std::filesystem::path file = std::filesystem::path(QUILLORY_SOURCE_DIR) / "tests/core/editor/adjust_golden.json";
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << file << " is missing";
  std::stringstream text;
  text << in.rdbuf();
  const Json document = Json::parse(text.str());
  ASSERT_GE(document.at("cases").size(), 30u);
  for (const Json& c : document.at("cases")) {
    const std::string name = c.at("name");
    auto stack = edit_stack_from_content(c.at("stack"));
    ASSERT_TRUE(stack) << name;
    DecodedImage input;
    input.width = c.at("width");
    input.height = c.at("height");
    input.pixels = unhex(c.at("input"));
    ASSERT_EQ(input.pixels.size(), std::size_t{input.width} * input.height * 4) << name;
    const DecodedImage out = adjust_apply(std::move(input), std::get<Adjust>(stack->ops.at(0)));
    EXPECT_TRUE(out.pixels == unhex(c.at("output"))) << "the kernel differs from the worked-out bytes of " << name;
  }
}

}  // namespace
}  // namespace quillory
