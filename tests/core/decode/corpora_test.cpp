// Other projects' test files that the decoders once read wrongly, against references made by
// those projects' own tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "core/decode/decoder_registry.h"
#include "core/decode/image_reader.h"
#include "tests/support/real_fixtures.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

// The largest difference of one colour sample, and the mean over every colour sample.
struct Difference {
  int largest = 0;
  double mean = 0;
};

Difference colour_difference(const DecodedImage& a, const DecodedImage& b) {
  Difference d;
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    if (i % 4 == 3) continue;
    const int delta = std::abs(int{a.pixels[i]} - int{b.pixels[i]});
    d.largest = std::max(d.largest, delta);
    total += static_cast<std::uint64_t>(delta);
  }
  d.mean = static_cast<double>(total) / static_cast<double>(a.pixels.size() / 4 * 3);
  return d;
}

// The black of a CMYK JPEG XL travels in an extra channel; its colours come through the file's
// own profile. The reference: djxl's samples through Little CMS (fixtures/make_jxl_cmyk_ref.py).
TEST(Corpora, CmykJpegXlKeepsItsBlackThroughItsProfile) {
  QUILLORY_NEEDS_CORPORA_FIXTURES();
  const auto bytes = testing::fixture_bytes(testing::corpora_fixtures_dir() / "jxl-cmyk-layers.jxl");
  const auto decoded = decode_image(bytes, "jxl-cmyk-layers.jxl");
  ASSERT_TRUE(decoded) << decoded.error().text();
  const auto reference =
      read_image(testing::fixture_bytes(fs::path(QUILLORY_SOURCE_DIR) / "tests/core/decode/fixtures/jxl-cmyk-layers-ref.png"));
  ASSERT_TRUE(reference) << reference.error().text();
  ASSERT_EQ(decoded->width, reference->width);
  ASSERT_EQ(decoded->height, reference->height);
  const Difference d = colour_difference(*decoded, *reference);
  // The same Little CMS transform: at most a rounding apart.
  EXPECT_LE(d.largest, 2);
  EXPECT_LT(d.mean, 0.1);
}

// A file whose alpha is stored premultiplied is handed on with straight alpha, as its reference.
TEST(Corpora, PremultipliedJpegXlComesOutWithStraightAlpha) {
  QUILLORY_NEEDS_CORPORA_FIXTURES();
  const fs::path dir = testing::corpora_fixtures_dir();
  const auto decoded = decode_image(testing::fixture_bytes(dir / "jxl-alpha-premultiplied.jxl"), "premultiplied.jxl");
  ASSERT_TRUE(decoded) << decoded.error().text();
  const auto reference = read_image(testing::fixture_bytes(dir / "jxl-alpha-premultiplied-ref.png"));
  ASSERT_TRUE(reference) << reference.error().text();
  ASSERT_EQ(decoded->width, reference->width);
  ASSERT_EQ(decoded->height, reference->height);
  EXPECT_LT(colour_difference(*decoded, *reference).mean, 1.0);
}

}  // namespace
}  // namespace quillory
