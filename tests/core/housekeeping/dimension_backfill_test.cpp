/*
 * Checks dimension_backfill, which reads picture headers below the library root and fills in the
 * missing width and height of catalogue rows. The rows are inserted straight into a temporary
 * catalogue, the backfill runs to its end, and the sizes are read back with SQL. Rows it cannot
 * help with must stay as they were, and a catalogue it cannot use must not make the task fail.
 */
#include "core/housekeeping/asset_repairs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/compute/task.h"
#include "core/library/catalog.h"
#include "tests/core/decode/image_header_fixtures.h"
#include "tests/core/library/open_fixture.h"

namespace quillory {
namespace {

using testing::AssetRow;
using testing::jpeg_header;
using testing::write_bytes;
using testing::column_texts;
using testing::insert_asset;
using testing::photo_at;
using testing::video_at;
using testing::TempDir;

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
    // Joining text with NULL gives NULL in SQL, so each column is replaced on its own; a row
    // without a size then reads as NULLxNULL.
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
  // Orientation 6 means a quarter turn, so the 4000 x 3000 of the header is stored as 3000 x 4000.
  // Orientation 2 only mirrors the picture and leaves the sides as they are.
  const auto turned = insert(photo_at("2024/turned.jpg").orientated(6));
  const auto no_orientation = insert(photo_at("2024/level.jpg"));
  const auto missing = insert(photo_at("2024/gone.jpg").orientated(6));
  const auto mirrored = insert(photo_at("2024/mirrored.jpg").orientated(2));
  const auto video = insert(video_at("2024/clip.mp4"));
  // Points at a readable file of 4000 x 3000, yet must keep 1 x 2: a size already stored is not
  // overwritten.
  const auto known = insert(photo_at("2024/level.jpg").sized(1, 2));

  ASSERT_TRUE(block_on(dimension_backfill(*pool_, root_)));
  EXPECT_EQ(size_of(turned), "3000x4000");
  EXPECT_EQ(size_of(no_orientation), "4000x3000");
  EXPECT_EQ(size_of(mirrored), "4000x3000");
  EXPECT_EQ(size_of(missing), "NULLxNULL");
  EXPECT_EQ(size_of(video), "NULLxNULL");
  EXPECT_EQ(size_of(known), "1x2");
}

TEST_F(DimensionBackfill, ManyRowsAreWrittenAcrossSeveralBatches) {
  write_bytes(root_ / "level.jpg", jpeg_header(640, 480));
  std::vector<std::string> ids;
  {
    auto connection = pool_->acquire();
    // One transaction spares a commit for each of the 1201 rows. The block then gives up the
    // connection before the backfill starts.
    ASSERT_TRUE((*connection)->execute("BEGIN"));
    for (int i = 0; i < 1201; ++i) ids.push_back(insert_asset(**connection, photo_at("level.jpg")));
    ASSERT_TRUE((*connection)->execute("COMMIT"));
  }
  ASSERT_TRUE(block_on(dimension_backfill(*pool_, root_)));
  // Samples both ends and the rows around positions 500 and 1000; the count below covers the rest.
  for (const std::string& id : {ids.front(), ids[499], ids[500], ids[1000], ids.back()}) {
    EXPECT_EQ(size_of(id), "640x480") << id;
  }
  auto connection = pool_->acquire();
  EXPECT_EQ(column_texts(**connection, "SELECT COUNT(*) FROM assets WHERE width IS NULL"),
            std::vector<std::string>{"0"});
}

TEST_F(DimensionBackfill, AFailingCatalogueIsLoggedNotRaised) {
  insert(photo_at("a.jpg"));
  // With the pool closed the backfill cannot reach its rows, and the task must still end normally.
  pool_->close();
  EXPECT_TRUE(block_on(dimension_backfill(*pool_, root_)));
}

}  // namespace
}  // namespace quillory
