// The place backfill of a catalogue made before places were found at import: every located asset
// without a place gets one, in its row and in its full-text entry, across batches and past the
// positions that have none.
#include "core/housekeeping/asset_repairs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "core/compute/task.h"
#include "core/library/catalog.h"
#include "core/text_index/text_index.h"
#include "tests/core/library/open_fixture.h"

namespace quillory {
namespace {

using testing::column_texts;
using testing::exec_ok;
using testing::TempDir;

class PlaceBackfill : public ::testing::Test {
 protected:
  PlaceBackfill() {
    auto pool = catalog_initialize(tmp_ / "catalog.db");
    EXPECT_TRUE(pool);
    pool_.emplace(std::move(*pool));
  }

  // An asset as an older import left it: a position, no place, and a full-text entry without one.
  void insert(db::Connection& connection, const std::string& id, std::optional<std::pair<double, double>> position,
              const std::string& place = "") {
    const std::string located =
        position ? std::to_string(position->first) + ", " + std::to_string(position->second) : "NULL, NULL";
    exec_ok(connection, "INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at, latitude, "
                        "longitude, place) VALUES ('" + id + "', 'photo', '" + id + ".jpg', randomblob(32), '" + id +
                            ".jpg', 1, " + located + ", " + (place.empty() ? "NULL" : "'" + place + "'") + ")");
    ASSERT_TRUE(fts_row_upsert(connection, *Uuid::parse(id), FtsTexts{id + ".jpg", std::nullopt, "", "", "", ""}));
  }

  std::vector<std::string> rows(const std::string& sql) { return column_texts(**pool_->acquire(), sql); }

  TempDir tmp_;
  std::optional<db::Pool> pool_;
};

std::string numbered(int n) {
  char id[37];
  std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", n);
  return id;
}

TEST_F(PlaceBackfill, EveryLocatedAssetWithoutAPlaceGetsItsPlaceInItsRowAndItsSearchText) {
  const std::string berlin = "ffffffff-0000-4000-8000-000000000001";
  const std::string kept = "ffffffff-0000-4000-8000-000000000002";
  const std::string unlocated = "ffffffff-0000-4000-8000-000000000003";
  {
    auto connection = pool_->acquire();
    // The open sea has no place: 600 such assets, two batches' worth, come first in id order.
    ASSERT_TRUE((*connection)->execute("BEGIN"));
    for (int n = 0; n < 600; ++n) insert(**connection, numbered(n), std::pair{30.0, -40.0});
    ASSERT_TRUE((*connection)->execute("COMMIT"));
    insert(**connection, berlin, std::pair{52.45961, 13.32184});
    insert(**connection, kept, std::pair{52.45961, 13.32184}, "Steglitz");
    insert(**connection, unlocated, std::nullopt);
  }

  ASSERT_TRUE(block_on(place_backfill(*pool_)));

  EXPECT_EQ(rows("SELECT id || ' ' || coalesce(place, '-') FROM assets WHERE id LIKE 'ffffffff%' ORDER BY id"),
            (std::vector<std::string>{berlin + " Berlin, Germany", kept + " Steglitz", unlocated + " -"}));
  EXPECT_EQ(rows("SELECT COUNT(*) FROM assets WHERE place IS NOT NULL"), std::vector<std::string>{"2"});
  EXPECT_EQ(rows("SELECT place FROM assets_fts_map WHERE asset_id = '" + berlin + "'"),
            std::vector<std::string>{"Berlin, Germany Deutschland Allemagne Germania Németország Германия ドイツ 德国"});
  EXPECT_EQ(rows("SELECT m.asset_id FROM assets_fts JOIN assets_fts_map m ON m.fts_rowid = assets_fts.rowid "
                 "WHERE assets_fts MATCH '\"Deutschland\"*'"),
            std::vector<std::string>{berlin});
  EXPECT_EQ(rows("SELECT place || ' ' || assets FROM place_live_counts WHERE assets > 0 ORDER BY place"),
            (std::vector<std::string>{"Berlin, Germany 1", "Steglitz 1"}));
}

}  // namespace
}  // namespace quillory
