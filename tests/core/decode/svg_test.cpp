#include <gtest/gtest.h>

#include "core/decode/svg_decoder.h"

namespace quillory {
namespace {

std::vector<std::uint8_t> svg(std::string_view text) { return {text.begin(), text.end()}; }

TEST(SvgDecoder, RenderSizesFollowTheLongerEdgeRules) {
  struct Case {
    const char* doc;
    bool preview;
    std::uint32_t max_edge, width, height;
  };
  const char* icon = "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'/>";
  const char* tall = "<svg xmlns='http://www.w3.org/2000/svg' width='1' height='1000'/>";
  const char* wide = "<svg xmlns='http://www.w3.org/2000/svg' width='10000' height='5000'/>";
  const Case cases[] = {
      {icon, false, 0, 1024, 1024}, {tall, false, 0, 1, 1024},      {wide, false, 0, 4096, 2048},
      {icon, true, 200, 200, 200},  {wide, true, 9000, 4096, 2048}, {icon, true, 0, 1024, 1024},
  };
  const SvgDecoder decoder;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.doc) + " " + std::to_string(c.max_edge));
    const auto out = c.preview ? decoder.decode_preview(svg(c.doc), c.max_edge)
                               : decoder.decode_full(svg(c.doc));
    ASSERT_TRUE(out) << out.error().text();
    EXPECT_EQ(out->width, c.width);
    EXPECT_EQ(out->height, c.height);
  }
}

TEST(SvgDecoder, PixelsComeOutStraightAlpha) {
  const auto out = SvgDecoder().decode_preview(
      svg("<svg xmlns='http://www.w3.org/2000/svg' width='4' height='2'>"
          "<rect width='2' height='2' fill='#ff8000' fill-opacity='0.5'/></svg>"),
      4);
  ASSERT_TRUE(out) << out.error().text();
  ASSERT_EQ(out->width, 4u);
  const std::uint8_t* left = out->pixels.data();
  EXPECT_EQ(left[0], 255);
  EXPECT_NEAR(left[1], 128, 2);
  EXPECT_EQ(left[2], 0);
  EXPECT_NEAR(left[3], 128, 1);
  const std::uint8_t* right = out->pixels.data() + 3 * 4;
  EXPECT_EQ(right[0] | right[1] | right[2] | right[3], 0);  // untouched: fully transparent
}

TEST(SvgDecoder, UnparseableDocumentFails) {
  const auto out = SvgDecoder().decode_full(svg("<svg"));
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().kind, DecodeError::Kind::Failed);
  EXPECT_TRUE(out.error().text().starts_with("decode failed: SVG parse failed: "))
      << out.error().text();
}

}  // namespace
}  // namespace quillory
