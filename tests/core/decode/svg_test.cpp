#include <gtest/gtest.h>

#include "core/decode/svg_decoder.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/real_fixtures.h"

namespace quillory {
namespace {

std::vector<std::uint8_t> svg(std::string_view text) { return {text.begin(), text.end()}; }

TEST(SvgSignature, OnlyAnSvgRootElementMakesADrawing) {
  struct Case {
    const char* text;
    bool svg;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF\n  <svg width='1'/>", true},
      {"<?xml version='1.0'?>\n<!-- Generator: x -->\n<svg xmlns='http://www.w3.org/2000/svg'>", true},
      {"<?xml version='1.0'?><!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' 'x.dtd'>", true},
      {"<!DOCTYPE x [<!ENTITY a '>'> <!ENTITY b \"]>\">]><svg:svg xmlns:svg='s'>", true},
      {"<svg>", true},
      {"<?xml version='1.0'?><note/>", false},
      {"<?xml version='1.0'?>\n<!DOCTYPE plist PUBLIC '-//Apple//DTD PLIST 1.0//EN' 'p.dtd'>\n<plist>", false},
      {"<?xpacket begin=''?><x:xmpmeta xmlns:x='adobe:ns:meta/'>", false},
      {"<svgx/>", false},
      {"<html><svg/></html>", false},
      // Cut before the root element shows: nothing is known, so it is not taken for a drawing.
      {"<?xml version='1.0'?><!-- a comment that goes on", false},
      {"<?xml version='1.0'?><sv", false},
      {"svg", false},
  };
  for (const Case& c : cases) {
    const std::string_view text(c.text);
    EXPECT_EQ(has_svg_root(Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())), c.svg)
        << c.text;
  }
}

TEST(SvgSignature, RealSidecarsAreNotDrawings) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  const auto read = [](const char* name) {
    std::ifstream in(testing::real_fixtures_dir() / name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  const SvgDecoder decoder;
  EXPECT_EQ(decoder.probe(read("IMG_4120.AAE"), "IMG_4120.AAE"), std::nullopt);
  EXPECT_EQ(decoder.probe(read("heic-iphone7-procam.xmp"), "heic-iphone7-procam.xmp"), std::nullopt);
  EXPECT_EQ(decoder.probe(read("svg-logo.svg"), "logo"), SourceFormat::Svg);
}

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
