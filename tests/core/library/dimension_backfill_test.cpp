#include "core/library/dimension_backfill.h"

#include <gtest/gtest.h>
#include <webp/encode.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/compute/task.h"
#include "core/library/catalog.h"
#include "tests/core/library/bytes_fixture.h"
#include "tests/core/library/open_fixture.h"

namespace quillory {
namespace {

using testing::AssetRow;
using testing::ByteList;
using testing::put_be16;
using testing::put_be32;
using testing::put_le16;
using testing::put_le32;
using testing::put_text;
using testing::write_bytes;
using testing::column_texts;
using testing::insert_asset;
using testing::photo_at;
using testing::video_at;
using testing::TempDir;

// SOI, an APP1 segment to walk past, then the baseline frame header.
ByteList jpeg_header(std::uint32_t width, std::uint32_t height) {
  ByteList b{0xFF, 0xD8, 0xFF, 0xE1};
  put_be16(b, 2 + 300);
  b.resize(b.size() + 300, 0);
  b.insert(b.end(), {0xFF, 0xC0});
  put_be16(b, 17);
  b.push_back(8);
  put_be16(b, height);
  put_be16(b, width);
  b.resize(b.size() + 10, 0);
  return b;
}

ByteList png_header(std::uint32_t width, std::uint32_t height) {
  ByteList b{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  put_be32(b, 13);
  put_text(b, "IHDR");
  put_be32(b, width);
  put_be32(b, height);
  b.resize(b.size() + 5, 0);
  return b;
}

ByteList gif_header(std::uint32_t width, std::uint32_t height) {
  ByteList b;
  put_text(b, "GIF89a");
  put_le16(b, width);
  put_le16(b, height);
  b.resize(b.size() + 3, 0);
  return b;
}

ByteList bmp_header(std::uint32_t width, std::int32_t height) {
  ByteList b;
  put_text(b, "BM");
  b.resize(14, 0);
  put_le32(b, 40);
  put_le32(b, width);
  put_le32(b, static_cast<std::uint32_t>(height));
  b.resize(54, 0);
  return b;
}

ByteList ico_header() {
  ByteList b{0, 0, 1, 0};
  put_le16(b, 2);
  ByteList small{16, 16};
  small.resize(16, 0);
  ByteList large{0, 0};  // 0 stands for 256
  large.resize(16, 0);
  b.insert(b.end(), small.begin(), small.end());
  b.insert(b.end(), large.begin(), large.end());
  return b;
}

ByteList tiff_header(std::uint32_t width, std::uint32_t height) {
  ByteList b{'M', 'M', 0, 42};
  put_be32(b, 8);
  put_be16(b, 2);
  put_be16(b, 256);
  put_be16(b, 4);  // LONG
  put_be32(b, 1);
  put_be32(b, width);
  put_be16(b, 257);
  put_be16(b, 3);  // SHORT, left-justified in the value field
  put_be32(b, 1);
  put_be16(b, height);
  put_be16(b, 0);
  put_be32(b, 0);
  return b;
}

ByteList webp_file(int width, int height) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4), 200);
  std::uint8_t* out = nullptr;
  const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &out);
  ByteList b(out, out + size);
  WebPFree(out);
  return b;
}

TEST(ImageHeaderSize, ReadsEachFormatOfTheImageCodecsFromItsHeader) {
  TempDir tmp;
  struct Case {
    const char* name;
    ByteList bytes;
    std::optional<PictureSize> size;
  };
  const ByteList jpeg = jpeg_header(10, 10);
  const std::vector<Case> cases = {
      {"a.jpg", jpeg_header(4000, 3000), PictureSize{4000, 3000}},
      {"named-wrongly.bin", png_header(640, 480), PictureSize{640, 480}},
      {"a.gif", gif_header(33, 17), PictureSize{33, 17}},
      {"top-down.bmp", bmp_header(20, -10), PictureSize{20, 10}},
      {"a.ico", ico_header(), PictureSize{256, 256}},
      {"a.tif", tiff_header(70000, 500), PictureSize{70000, 500}},
      {"a.webp", webp_file(7, 5), PictureSize{7, 5}},
      {"tiff-structured.dng", tiff_header(100, 50), std::nullopt},  // camera RAW: its IFD0 is a preview
      {"movie.mp4", {0, 0, 0, 24, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm'}, std::nullopt},
      {"truncated.jpg", ByteList(jpeg.begin(), jpeg.begin() + 200), std::nullopt},
      {"empty.png", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    write_bytes(tmp / c.name, c.bytes);
    EXPECT_EQ(image_header_size(tmp / c.name), c.size) << c.name;
  }
  EXPECT_EQ(image_header_size(tmp / "missing.jpg"), std::nullopt);
}

class DimensionBackfill : public ::testing::Test {
 protected:
  DimensionBackfill() {
    auto pool = catalog_initialize(tmp_ / "catalog.db");
    EXPECT_TRUE(pool);
    pool_.emplace(std::move(*pool));
  }
  std::string insert(const AssetRow& row) {
    auto connection = pool_->acquire();
    return insert_asset(**connection, row);
  }
  std::string size_of(const std::string& id) {
    auto connection = pool_->acquire();
    return column_texts(**connection, "SELECT COALESCE(width, 'NULL') || 'x' || COALESCE(height, 'NULL') "
                                      "FROM assets WHERE id = '" + id + "'")
        .at(0);
  }

  TempDir tmp_;
  std::filesystem::path root_ = tmp_ / "photos";
  std::optional<db::Pool> pool_;
};

TEST_F(DimensionBackfill, StoresTheUprightSizeAndSkipsWhatItCannotRead) {
  write_bytes(root_ / "2024" / "turned.jpg", jpeg_header(4000, 3000));
  write_bytes(root_ / "2024" / "level.jpg", jpeg_header(4000, 3000));
  write_bytes(root_ / "2024" / "mirrored.jpg", jpeg_header(4000, 3000));
  const auto turned = insert(photo_at("2024/turned.jpg").orientated(6));
  const auto no_orientation = insert(photo_at("2024/level.jpg"));
  const auto missing = insert(photo_at("2024/gone.jpg").orientated(6));
  const auto mirrored = insert(photo_at("2024/mirrored.jpg").orientated(2));
  const auto video = insert(video_at("2024/clip.mp4"));
  const auto known = insert(photo_at("2024/level.jpg").sized(1, 2));

  ASSERT_TRUE(block_on(dimension_backfill(*pool_, root_)));
  EXPECT_EQ(size_of(turned), "3000x4000");
  EXPECT_EQ(size_of(no_orientation), "4000x3000");
  EXPECT_EQ(size_of(mirrored), "4000x3000");
  EXPECT_EQ(size_of(missing), "NULLxNULL");
  EXPECT_EQ(size_of(video), "NULLxNULL");
  EXPECT_EQ(size_of(known), "1x2");
}

TEST_F(DimensionBackfill, AFailingCatalogueIsLoggedNotRaised) {
  insert(photo_at("a.jpg"));
  pool_->close();
  EXPECT_TRUE(block_on(dimension_backfill(*pool_, root_)));
}

}  // namespace
}  // namespace quillory
