// Face crops: where the square lies in the photo, the file written once under its fixed name,
// and the selection of the faces whose crops are missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "core/decode/image_reader.h"
#include "core/faces/face_crop_file.h"
#include "core/faces/crop_backfill.h"
#include "core/library/library_paths.h"
#include "tests/core/library/catalog_test_db.h"
#include "tests/core/oplog/oplog_test_db.h"

namespace quillory {
namespace {

constexpr std::uint32_t kWhole = std::numeric_limits<std::uint32_t>::max();

struct SquareCase {
  std::uint32_t width, height;
  FaceBox box;
  std::uint32_t left, top, side;
};

TEST(CropSquare, IsTwiceTheFaceCentredAndInsideThePhoto) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const SquareCase cases[] = {
      {1000, 800, {0.25, 0.5, 0.125, 0.125}, 188, 325, 250},  // 187.5 rounds away from zero
      {1000, 800, {0.95, 0.4, 0.1, 0.1}, 800, 260, 200},      // pushed back from the right edge
      {1000, 800, {0.0, 0.0, 0.6, 0.6}, 0, 0, 800},            // no larger than the shorter side
      {1000, 800, {0.5, 0.5, 0.0, 0.0}, 500, 400, 1},          // a box of no size: one pixel
      {1000, 800, {nan, nan, 0.1, 0.1}, 800, 600, 200},        // an unknown place: the far corner
      {0, 800, {0.5, 0.5, 0.1, 0.1}, 0, 0, 0},
  };
  for (const SquareCase& c : cases) {
    const CropRegion region = crop_region(c.width, c.height, c.box);
    EXPECT_EQ(region.left, c.left) << c.box.x;
    EXPECT_EQ(region.top, c.top) << c.box.x;
    EXPECT_EQ(region.width, c.side) << c.box.x;
    EXPECT_EQ(region.height, c.side) << c.box.x;
    EXPECT_LE(region.left + region.width, c.width);
    EXPECT_LE(region.top + region.height, c.height);
  }
}

TEST(CropSquare, DecodeEdgeKeepsTheCropAtFullSize) {
  EXPECT_EQ(crop_decode_edge({0, 0, 1, 1}), 512u);
  EXPECT_EQ(crop_decode_edge({0, 0, 0.1, 0.05}), 2560u);
  EXPECT_EQ(crop_decode_edge({0, 0, 0, 0}), kWhole);
  EXPECT_EQ(crop_decode_edge({0, 0, std::numeric_limits<double>::quiet_NaN(), 0.25}), 1024u);
}

class FaceCropFiles : public testing::CatalogueFixture {
 protected:
  std::filesystem::path root() const { return dir_.path() / "library"; }
  // A grey photo, RGB or RGBA.
  static std::vector<std::uint8_t> photo(std::uint32_t width, std::uint32_t height, std::uint32_t channels) {
    return std::vector<std::uint8_t>(std::size_t{width} * height * channels, 128);
  }
  static DecodedImage read_webp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    auto image = decode_webp(Bytes(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), 1u << 30);
    EXPECT_TRUE(image) << (image ? "" : image.error());
    return image ? *image : DecodedImage{};
  }
  const ContentHash hash_ = *ContentHash::from_hex(std::string(64, 'a'));
  const Uuid face_ = *Uuid::parse("f0000000-0000-4000-8000-000000000001");
};

TEST_F(FaceCropFiles, ACropIsWrittenOnceAndScaledTo512) {
  std::filesystem::create_directories(root() / ".quillory");
  EXPECT_EQ(face_crop_path_if_exists(root(), hash_, face_), std::nullopt);
  const auto rgb = photo(1000, 800, 3);
  ASSERT_TRUE(face_crop_write(root(), {rgb, 1000, 800, 3}, hash_, face_, {0.25, 0.5, 0.125, 0.125}));
  const std::filesystem::path path = face_crop_path(root(), hash_, face_);
  EXPECT_EQ(face_crop_path_if_exists(root(), hash_, face_), path.string());
  const DecodedImage small = read_webp(path);
  EXPECT_EQ(small.width, 250u);
  EXPECT_EQ(small.height, 250u);

  // A crop already there is kept, whatever the picture.
  ASSERT_TRUE(face_crop_write(root(), {{}, 0, 0, 4}, hash_, face_, {}));
  EXPECT_EQ(read_webp(path).width, 250u);

  const Uuid large = *Uuid::parse("f0000000-0000-4000-8000-000000000002");
  const auto rgba = photo(1200, 1024, 4);
  ASSERT_TRUE(face_crop_write(root(), {rgba, 1200, 1024, 4}, hash_, large, {0.1, 0.1, 0.8, 0.8}));
  const DecodedImage scaled = read_webp(face_crop_path(root(), hash_, large));
  EXPECT_EQ(scaled.width, 512u);
  EXPECT_EQ(scaled.height, 512u);
}

TEST_F(FaceCropFiles, FailuresNameTheFaceOrThePath) {
  const auto rgb = photo(10, 10, 3);
  auto short_pixels = face_crop_write(root(), {rgb, 100, 100, 3}, hash_, face_, {0, 0, 1, 1});
  ASSERT_FALSE(short_pixels);
  EXPECT_EQ(short_pixels.error().message().rfind("encoding face crop " + face_.to_string() + ": ", 0), 0u);
  // The library's hidden folder is a file: nothing can be written below it.
  std::filesystem::create_directories(root());
  std::ofstream(root() / ".quillory") << "x";
  auto unwritable = face_crop_write(root(), {rgb, 10, 10, 3}, hash_, face_, {0, 0, 1, 1});
  ASSERT_FALSE(unwritable);
  EXPECT_EQ(unwritable.error().message().rfind("writing face crop " + face_crop_path(root(), hash_, face_).string(), 0),
            0u)
      << unwritable.error().message();
}

TEST_F(FaceCropFiles, MissingCropsAreGroupedByPhoto) {
  insert_asset("a0000000-0000-4000-8000-000000000002", std::string(64, 'b'));
  insert_asset("a0000000-0000-4000-8000-000000000001", std::string(64, 'a'));
  exec("INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at) VALUES "
       "('a0000000-0000-4000-8000-000000000003', 'photo', 'c.jpg', x'0102', 'c.jpg', 0)");
  exec("INSERT INTO faces (id, asset_id, bbox_x, bbox_y, bbox_w, bbox_h) VALUES "
       "('f0000000-0000-4000-8000-000000000004', 'a0000000-0000-4000-8000-000000000002', 0.1, 0.2, 0.3, 0.4), "
       "('f0000000-0000-4000-8000-000000000003', 'a0000000-0000-4000-8000-000000000001', NULL, 0.5, 0.5, 0.5), "
       "('f0000000-0000-4000-8000-000000000002', 'a0000000-0000-4000-8000-000000000001', 0, 0, 1, 1), "
       "('f0000000-0000-4000-8000-000000000001', 'a0000000-0000-4000-8000-000000000001', 0, 0, 1, 1), "
       "('f0000000-0000-4000-8000-000000000005', 'a0000000-0000-4000-8000-000000000003', 0, 0, 1, 1), "
       "('f0000000-0000-4000-8000-000000000006', 'a0000000-0000-4000-8000-000000000009', 0, 0, 1, 1)");
  const std::filesystem::path written = face_crop_path(root(), hash_, face_);
  std::filesystem::create_directories(written.parent_path());
  std::ofstream(written) << "x";

  auto missing = faces_missing_crops(pool(), root());
  ASSERT_TRUE(missing) << missing.error().message();
  ASSERT_EQ(missing->size(), 2u);
  EXPECT_EQ((*missing)[0].asset.to_string(), "a0000000-0000-4000-8000-000000000001");
  ASSERT_EQ((*missing)[0].faces.size(), 2u);
  EXPECT_EQ((*missing)[0].faces[0].face.to_string(), "f0000000-0000-4000-8000-000000000002");
  EXPECT_EQ((*missing)[0].faces[1].box.x, 0.0);  // NULL reads as 0
  EXPECT_EQ(crop_asset_decode_edge((*missing)[0]), 512u);
  EXPECT_EQ((*missing)[1].hash, *ContentHash::from_hex(std::string(64, 'b')));
  EXPECT_EQ(crop_asset_decode_edge((*missing)[1]), 640u);

  exec("UPDATE faces SET id = 'nope' WHERE id = 'f0000000-0000-4000-8000-000000000004'");
  auto broken = faces_missing_crops(pool(), root());
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().message().rfind("io error at ", 0), 0u);
}

}  // namespace
}  // namespace quillory
