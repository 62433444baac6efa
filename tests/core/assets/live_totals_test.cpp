// The library statistics read totals that triggers keep: every writer of asset rows (trash,
// restore, purge, a size or capture change, another computer's operation) must leave the kept
// row equal to counting and summing the live rows, and unusual sizes fall back to the sum.
#include <gtest/gtest.h>

#include "core/db/migrator.h"
#include "core/library/catalog_migrations.h"
#include "core/library/library_open.h"
#include "core/oplog/apply.h"
#include "core/assets/asset_mutations.h"
#include "core/assets/asset_purge.h"
#include "tests/core/assets/read_fixture.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::AssetSpec;

// Count and sum are joined into one text, such as "4 5020", so a single comparison covers both.
// SUM is NULL when no live row has a size, and COALESCE makes that 0.
constexpr std::string_view kLiveSum =
    "SELECT COUNT(*) || ' ' || COALESCE(SUM(size_bytes), 0) FROM assets WHERE deleted_at IS NULL";
// Has no WHERE, so a second row in live_totals would also make the comparison with the single
// summed row fail.
constexpr std::string_view kKept = "SELECT assets || ' ' || size_bytes FROM live_totals";

class LiveTotals : public testing::ReadLibraryTest {
 protected:
  // Returns the new id as text, which the tests splice into SQL or turn into a Uuid. No size means
  // a row that counts as an asset but adds nothing to the sum.
  std::string sized(std::optional<std::int64_t> size, std::optional<std::int64_t> deleted_at = std::nullopt) {
    AssetSpec spec;
    spec.size_bytes = size;
    spec.deleted_at = deleted_at;
    return insert(spec);
  }

  // The kept row against the rows, and the statistics against the literal sums.
  void expect_current(const std::string& step) {
    // `step` is printed on failure, as the same checks run after each change. The ASSERT below
    // leaves only this helper; the calling test goes on.
    EXPECT_EQ(texts(kKept), texts(kLiveSum)) << step;
    auto stats = library_stats_query(library());
    ASSERT_TRUE(stats) << stats.error().message();
    EXPECT_EQ(std::to_string(stats->asset_count) + " " + std::to_string(stats->total_size_bytes), texts(kLiveSum).at(0))
        << step;
  }
};

TEST_F(LiveTotals, EveryWriterKeepsTheTotalsOfTheLiveRows) {
  const std::string a = sized(1000);
  const std::string b = sized(20);
  const std::string c = sized(std::nullopt);
  const std::string trashed = sized(300, 5);
  const std::string d = sized(4000);
  expect_current("inserted");

  // Two live rows leave the totals, from "4 5020" to "2 4020". The asset that was already in the
  // trash must not be subtracted a second time.
  ASSERT_TRUE(assets_soft_delete(library(), std::vector{uuid(a), uuid(c), uuid(trashed)}));
  expect_current("trashed, one already in the trash");
  ASSERT_TRUE(assets_restore(library(), std::vector{uuid(a), uuid(trashed)}));
  expect_current("restored");

  exec("UPDATE assets SET size_bytes = 7 WHERE id = '" + b + "'");
  exec("UPDATE assets SET size_bytes = NULL WHERE id = '" + d + "'");
  // Size and trash state change in one statement: the totals must drop the old 1000, not the new
  // 9.
  exec("UPDATE assets SET size_bytes = 9, deleted_at = 8 WHERE id = '" + a + "'");
  exec("UPDATE assets SET capture_time = 123, imported_at = 5 WHERE id = '" + b + "'");
  expect_current("sizes and times changed");

  {
    // The inner block gives this connection back before the totals are read through others. A time
    // as the value trashes the asset, and an empty value restores it.
    auto connection = this->connection();
    ASSERT_TRUE(apply_asset_field(*connection, uuid(b), OpField::DeletedAt, std::uint64_t{77}, 1));
    ASSERT_TRUE(apply_asset_field(*connection, uuid(a), OpField::DeletedAt, std::monostate{}, 1));
  }
  expect_current("another computer's trash and restore");

  ASSERT_TRUE(assets_purge(library(), std::vector{uuid(a), uuid(b)}));
  // A plain DELETE of an asset that is live again by now, so its 300 bytes must leave the totals
  // without help from the purge code.
  exec("DELETE FROM assets WHERE id = '" + trashed + "'");
  expect_current("purged");
  // The live row left is d, whose size was set to NULL above, hence one asset and 0 bytes.
  EXPECT_EQ(texts(kKept), std::vector<std::string>{"1 0"});  // c alone, with no size
}

TEST_F(LiveTotals, SizesThatAreNotIntegersAreSummedAsSqlSumsThem) {
  const std::string a = sized(1000);
  const std::string b = sized(10);
  // With 2.75 the SQL sum is 1002.75, which reads as the integer 1002, and the statistics must
  // give the same. Text without digits and blobs add 0.
  for (const std::string_view value : {"2.75", "'12'", "'abc'", "x'00'"}) {
    exec("UPDATE assets SET size_bytes = " + std::string(value) + " WHERE id = '" + b + "'");
    auto stats = library_stats_query(library());
    ASSERT_TRUE(stats);
    auto c = connection();
    auto literal = c->prepare("SELECT COALESCE(SUM(size_bytes), 0) FROM assets WHERE deleted_at IS NULL");
    ASSERT_TRUE(literal && literal->step());
    EXPECT_EQ(stats->total_size_bytes, static_cast<std::uint64_t>(literal->column_int64(0))) << value;
  }
  exec("UPDATE assets SET size_bytes = 5 WHERE id = '" + b + "'");
  // Once the size is an integer again the count of unusual sizes must return to 0.
  EXPECT_EQ(count("SELECT unusual_sizes FROM live_totals"), 0);
  expect_current("back to integers");
}

// A catalogue that had assets before the totals were kept starts from their sums.
TEST(LiveTotalsMigration, StartsFromTheRowsAlreadyThere) {
  testing::TempDir dir;
  auto connection = db::Connection::open(db::ConnectionSettings{dir.path() / "catalog.db"});
  ASSERT_TRUE(connection);
  const auto all = catalog_migrations();
  // Stops one short of the end, so the rows below are written before totals are kept. This relies
  // on the totals' migration being the last in the list; if another is added after it, the cut has
  // to move with it.
  ASSERT_TRUE(db::apply_migrations(*connection, all.first(all.size() - 1)));
  for (const std::string_view row : {"('a', 1, 100, NULL)", "('b', 2, 20, 5)", "('c', 3, NULL, NULL)",
                                     "('d', 4, 3, NULL)"}) {
    // SQLite names the columns of a bare VALUES list column1, column2 and so on, which lets the id
    // also fill the path and the filename.
    ASSERT_TRUE(connection->execute("INSERT INTO assets (id, original_hash, size_bytes, deleted_at, kind, "
                                    "original_path, filename, imported_at) SELECT column1, column2, column3, "
                                    "column4, 'photo', column1, column1, 1 FROM (VALUES " + std::string(row) + ")"));
  }
  ASSERT_TRUE(db::apply_migrations(*connection, all));
  auto kept = connection->prepare("SELECT assets, size_bytes, unusual_sizes FROM live_totals");
  ASSERT_TRUE(kept && *kept->step());
  // Rows a, c and d are live: c counts as an asset without a size, and 100 + 3 gives 103. The 20
  // bytes of b stay out because it is in the trash.
  EXPECT_EQ(kept->column_int64(0), 3);
  // The type is checked on its own because a real 103.0 would also read as 103 through
  // column_int64.
  EXPECT_EQ(kept->column_type(1), db::ColumnType::Integer);
  EXPECT_EQ(kept->column_int64(1), 103);
  EXPECT_EQ(kept->column_int64(2), 0);
}

}  // namespace
}  // namespace quillory
