#include "core/decode/jpeg_codec.h"

#include <gtest/gtest.h>

#include "core/decode/decoder_registry.h"
#include "core/decode/jpeg_png_decoder.h"
#include "tests/core/decode/fixture_encoders.h"

namespace quillory {
namespace {

using testing::ByteVec;
using testing::encode_jpeg;

TEST(JpegDecodeScaled, SmallestScaleThatKeepsTheShorterEdge) {
  struct Case {
    std::uint32_t width, height, target, out_width, out_height;
  };
  const Case cases[] = {
      {4000, 3000, 512, 1000, 750},  // 1/8 would leave a shorter edge of 375
      {300, 200, 2048, 300, 200},    // above the shorter edge: full size
      {300, 200, 0, 38, 25},         // target 0: 1/8, edges rounded up
      {200, 300, 100, 100, 150},     // portrait: the width is the shorter edge
      {800, 800, 100, 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " @" +
                 std::to_string(c.target));
    const auto scaled = jpeg_decode_scaled(encode_jpeg(c.width, c.height), c.target);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->image.width, c.out_width);
    EXPECT_EQ(scaled->image.height, c.out_height);
    EXPECT_EQ(scaled->image.pixels.size(), std::size_t{c.out_width} * c.out_height * 4);
    EXPECT_EQ(scaled->source_width, c.width);
    EXPECT_EQ(scaled->source_height, c.height);
  }
}

TEST(JpegDecodeScaled, AnswersNoneForWhatItCannotDo) {
  EXPECT_FALSE(jpeg_decode_scaled(encode_jpeg(64, 64, testing::JpegColour::Cmyk), 16));
  EXPECT_FALSE(jpeg_decode_scaled(ByteVec{0xFF, 0xD8, 0xFF, 0xE0, 0, 0}, 16));
  const ByteVec whole = encode_jpeg(64, 64);
  EXPECT_FALSE(jpeg_decode_scaled(ByteVec(whole.begin(), whole.begin() + 400), 16));
  const auto grey = jpeg_decode_scaled(encode_jpeg(16, 16, testing::JpegColour::Grey), 16);
  ASSERT_TRUE(grey);
  const std::uint8_t* p = grey->image.pixels.data();
  EXPECT_EQ(p[0], p[1]);
  EXPECT_EQ(p[1], p[2]);
  EXPECT_EQ(p[3], 255);
}

TEST(JpegPreview, DecodesAtTheSmallestScaleWhoseLongerEdgeReachesMaxEdge) {
  struct Case {
    std::uint32_t width, height, max_edge, out_width, out_height;
  };
  const Case cases[] = {
      {4000, 3000, 512, 1000, 750},    // 1/8 gives a longer edge of 500 < 512
      {4000, 3000, 500, 500, 375},     // 1/8 reaches 500
      {4000, 3000, 1500, 2000, 1500},  // 4/8
      {3000, 4000, 1200, 1500, 2000},  // portrait: the height is the longer edge
      {4000, 3000, 2500, 4000, 3000},  // no reduced scale reaches it
      {4000, 3000, 0, 4000, 3000},     // no bound: full size
  };
  const JpegPngDecoder decoder;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " max " +
                 std::to_string(c.max_edge));
    EXPECT_EQ(jpeg_preview_eighths(c.width, c.height, c.max_edge) * c.width / 8, c.out_width);
    const auto sized = decoder.decode_preview_sized(
        encode_jpeg(c.width, c.height, testing::JpegColour::Rgb, 50), c.max_edge);
    ASSERT_TRUE(sized) << sized.error().text();
    EXPECT_EQ(sized->image.width, c.out_width);
    EXPECT_EQ(sized->image.height, c.out_height);
    EXPECT_EQ(sized->source_width, c.width);
    EXPECT_EQ(sized->source_height, c.height);
  }
}

// What a cut-off JPEG holds is shown at the reduced scale as in full.
TEST(JpegPreview, RegistryPreviewOfATruncatedJpegShowsWhatItHolds) {
  const ByteVec whole = encode_jpeg(640, 480);
  const ByteVec cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
  const auto preview = decode_image_preview(cut, "a.jpg", 128);
  ASSERT_TRUE(preview) << preview.error().text();
  EXPECT_EQ(preview->image.width, 160u);
  EXPECT_EQ(preview->image.height, 120u);
  EXPECT_EQ(preview->source_width, 640u);
  EXPECT_EQ(preview->source_height, 480u);
}

}  // namespace
}  // namespace quillory
