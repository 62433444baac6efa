#include "core/actions/asset_decode.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/compute/task.h"
#include "core/decode/decoder_registry.h"
#include "core/decode/resample.h"
#include "tests/core/actions/action_fixture.h"
#include "tests/support/real_fixtures.h"

namespace quillory {
namespace {

using testing::ActionLibraryTest;
using testing::uuid;

class AssetDecode : public ActionLibraryTest {
 protected:
  ImageResult scaled(const std::string& id, std::uint32_t max_edge) {
    return block_on(decode_asset_image_scaled(shared(), uuid(id), max_edge)).value();
  }
  ImageResult full(const std::string& id) { return block_on(decode_asset_image(shared(), uuid(id))).value(); }
};

TEST_F(AssetDecode, JpegsComeBackAtTheSmallestScaleThatKeepsTheShortEdge) {
  const std::string big = add_file_asset("big.jpg", testing::jpeg_bytes(400, 300));
  const std::string small = add_file_asset("small.jpg", testing::jpeg_bytes(80, 60));
  const std::string png = add_file_asset("flat.png", testing::png_bytes(400, 300));
  struct Case {
    std::string id;
    std::uint32_t max_edge, width, height;
  };
  // 300 at 1/4 is 75, below 100, so 1/2; 60 at 1/2 is below min(60, 1024); 0 takes 1/8.
  for (const Case& c : {Case{big, 100, 200, 150}, Case{small, 1024, 80, 60}, Case{big, 0, 50, 38},
                        Case{png, 100, 400, 300}}) {
    ImageResult image = scaled(c.id, c.max_edge);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->width, c.width) << c.max_edge;
    EXPECT_EQ(image->height, c.height) << c.max_edge;
    EXPECT_EQ(image->pixels.size(), std::size_t{c.width} * c.height * 4);
  }
}

TEST_F(AssetDecode, TheCataloguesOrientationTurnsTheImage) {
  const std::string id = add_file_asset("turned.jpg", testing::jpeg_bytes(40, 20));
  for (const auto& [orientation, width] : {std::pair{0, 40u}, {1, 40u}, {6, 20u}, {9, 40u}}) {
    set_orientation(id, orientation);
    ImageResult image = full(id);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->width, width) << orientation;
    ImageResult reduced = scaled(id, 8);
    ASSERT_TRUE(reduced) << reduced.error();
    EXPECT_EQ(reduced->width, width / 2) << orientation;
  }
}

TEST_F(AssetDecode, FailuresAreTheirOwnTexts) {
  const std::string video = add_file_asset("clip.mov", "not read", "video");
  const std::string live = add_file_asset("live.jpg", testing::jpeg_bytes(16, 16), "live_photo");
  const std::string stub = add_file_asset("stub.jpg", "\xFF\xD8\xFF");
  const std::string gone = add_file_asset("gone.jpg", "x");
  std::filesystem::remove(root() / "gone.jpg");
  const Uuid unknown = Uuid::new_v4();

  EXPECT_EQ(full(video).error(), "cannot decode a video as an image");
  EXPECT_TRUE(full(live));
  EXPECT_EQ(block_on(decode_asset_image(shared(), unknown)).value().error(),
            "asset " + unknown.to_string() + " not found");
  for (const ImageResult& failed : {full(stub), scaled(stub, 64)}) {
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().starts_with("decode failed") || failed.error().starts_with("decoder unavailable"))
        << failed.error();
  }
  EXPECT_TRUE(full(gone).error().starts_with("reading " + (root() / "gone.jpg").string() + ": ")) << full(gone).error();
}

TEST_F(AssetDecode, AStoredPathLeadingOutsideTheOriginalsIsNeverRead) {
  const std::string id = add_file_asset("inside.jpg", testing::jpeg_bytes(16, 16));
  exec("UPDATE assets SET original_path = '../outside.jpg' WHERE id = '" + id + "'");
  ImageResult image = full(id);
  ASSERT_FALSE(image);
  EXPECT_EQ(image.error().find("reading"), std::string::npos) << image.error();
}

// The reduced decode must look like the full one brought to the same size.
TEST(AssetDecodeFixtures, ReducedJpegsMatchAFullDecodeScaledDown) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  const std::filesystem::path real = testing::real_fixtures_dir();
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(real)) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with(".jpg") && !name.ends_with(".JPG")) continue;
    ImageResult reduced = decode_source_file_scaled({real, entry.path(), 1}, 256);
    ImageResult whole = decode_source_file({real, entry.path(), 1});
    if (!whole) {
      EXPECT_FALSE(reduced) << name;
      continue;
    }
    ASSERT_TRUE(reduced) << name << ": " << reduced.error();
    if (reduced->width == whole->width) continue;
    const DecodedImage shrunk = resample(*whole, reduced->width, reduced->height, ResampleFilter::Triangle);
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < shrunk.pixels.size(); ++i) {
      total += static_cast<std::uint64_t>(std::abs(int(shrunk.pixels[i]) - int(reduced->pixels[i])));
    }
    const double mean = double(total) / double(shrunk.pixels.size());
    EXPECT_LT(mean, 6.0) << name;  // mean difference per channel, out of 255
    ++compared;
  }
  EXPECT_GT(compared, 5);
}

}  // namespace
}  // namespace quillory
