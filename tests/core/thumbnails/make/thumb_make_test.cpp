#include "core/thumbnails/make/thumb_make.h"

#include <gtest/gtest.h>
#include <webp/decode.h>

#include <atomic>
#include <fstream>

#include "core/decode/decode_stop.h"
#include "core/library/library_paths.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

DecodedImage solid(std::uint32_t width, std::uint32_t height, std::uint8_t alpha = 255) {
  DecodedImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    image.pixels[i] = static_cast<std::uint8_t>(i % 251);
    image.pixels[i + 1] = 90;
    image.pixels[i + 2] = 200;
    image.pixels[i + 3] = alpha;
  }
  return image;
}

TEST(ThumbResize, BringsTheLongerEdgeTo512AndNeverEnlarges) {
  struct Case {
    std::uint32_t width, height, out_width, out_height;
  };
  for (const Case& c : {Case{300, 200, 300, 200}, Case{4000, 3000, 512, 384}, Case{5000, 1, 512, 1},
                        Case{3000, 4000, 384, 512}, Case{512, 100, 512, 100}}) {
    const DecodedImage out = thumb_resize(solid(c.width, c.height), kThumbSize);
    EXPECT_EQ(out.width, c.out_width) << c.width << "x" << c.height;
    EXPECT_EQ(out.height, c.out_height) << c.width << "x" << c.height;
    EXPECT_EQ(out.pixels.size(), std::size_t{out.width} * out.height * 4);
  }
}

TEST(ThumbWebpEncode, WritesLossyWebpWithItsAlpha) {
  auto bytes = thumb_webp_encode(solid(64, 32, 128));
  ASSERT_TRUE(bytes) << bytes.error();
  WebPBitstreamFeatures features;
  ASSERT_EQ(WebPGetFeatures(bytes->data(), bytes->size(), &features), VP8_STATUS_OK);
  EXPECT_EQ(features.width, 64);
  EXPECT_EQ(features.height, 32);
  EXPECT_TRUE(features.has_alpha);
  EXPECT_EQ(features.format, 1);  // lossy
}

TEST(ThumbWebpEncode, AnEncoderRefusalCarriesItsStatusName) {
  DecodedImage too_wide = solid(1, 1);
  too_wide.width = 20000;  // beyond WebP's limit of 16383
  too_wide.pixels.resize(std::size_t{20000} * 4);
  auto bytes = thumb_webp_encode(too_wide);
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error(), "WebP encode failed: VP8_ENC_ERROR_BAD_DIMENSION");
}

// A rendition the page dropped stops in its encode as in its decode.
TEST(ThumbWebpEncode, AnEncodeNoLongerWantedStopsPartWay) {
  std::atomic<bool> stop{true};
  const DecodeStopScope scope(&stop);
  auto bytes = thumb_webp_encode(solid(1024, 768));
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error(), kDecodeStoppedText);
}

TEST(ThumbMakeFile, AThumbnailAlreadyThereIsLeftAsItIs) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir / ".quillory");
  const auto target = thumb_file_path(dir.path(), ContentHash(), kThumbSize);
  ASSERT_TRUE(thumb_make_file(solid(1000, 800), target));
  const auto first_size = std::filesystem::file_size(target);
  ASSERT_TRUE(thumb_make_file(solid(20, 20), target));
  EXPECT_EQ(std::filesystem::file_size(target), first_size);
}

}  // namespace
}  // namespace quillory
