/*
 * Exercises the SQL helpers under the op log one table at a time: outbox, field clocks, waiting
 * ops, cursors, queued paths and asset lookups. Results are checked through the helpers and, in
 * several tests, by reading the table directly. Some rows are inserted or altered by plain SQL to
 * see how the helpers read values they did not write.
 */
#include "core/oplog/store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/core/oplog/oplog_test_db.h"

namespace quillory {
namespace {

const Uuid kDevice = *Uuid::parse("67e55044-10b1-426f-9247-bb680e5fe0c8");
const Uuid kOther = *Uuid::parse("0e1a2b3c-4d5e-4f60-8172-839405a6b7c8");
const std::string kHashHex = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

using Store = testing::CatalogueFixture;

TEST_F(Store, OutboxCountsAndKeepsTheNewestTime) {
  auto c = connection();
  EXPECT_EQ(store_outbox_stats(*c).value(), (OutboxStats{0, std::nullopt}));
  ASSERT_TRUE(store_outbox_push(*c, "{\"a\":1}", 20));
  ASSERT_TRUE(store_outbox_push(*c, "{\"a\":2}", 10));
  // SQLite integers are signed 64-bit, so 2^64 - 1 does not fit and is cut to 2^63 - 1, which then
  // counts as the newest time.
  ASSERT_TRUE(store_outbox_push(*c, "{\"a\":3}", 18446744073709551615u));  // kept at the signed maximum
  EXPECT_EQ(store_outbox_stats(*c).value(), (OutboxStats{3, 9223372036854775807u}));
  EXPECT_EQ(text_of("SELECT group_concat(op_json, ' ') FROM (SELECT op_json FROM sync_outbox ORDER BY id)"),
            "{\"a\":1} {\"a\":2} {\"a\":3}");
}

TEST_F(Store, FieldClockKeepsTheGreaterPrecedenceThenClock) {
  auto c = connection();
  const Hlc older{100, 0, kDevice};
  const Hlc newer{200, 0, kDevice};
  struct Step {
    Hlc hlc;
    std::uint32_t precedence;
    bool wins;
  };
  // After the first write the stored pair is precedence 0 at 200; the fourth step replaces it with
  // precedence 1 at 100, although that clock is older. 900 with precedence 0 then loses to it, and
  // 900 with precedence 1 wins on the clock.
  const std::vector<Step> steps{
      {newer, 0, true},   // first write inserts
      {newer, 0, false},  // the same pair loses to itself
      {older, 0, false},
      {older, 1, true},   // precedence first, whatever the clock
      {Hlc{900, 0, kDevice}, 0, false},
      {Hlc{900, 1, kOther}, 1, true},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(store_field_clock_put(*c, "face:x", "face_person", step.hlc, step.precedence).value(), step.wins)
        << sort_key(step.hlc) << " " << step.precedence;
  }
  EXPECT_EQ(text_of("SELECT precedence || ' ' || hlc FROM sync_field_clock"), "1 " + sort_key(Hlc{900, 1, kOther}));
}

TEST_F(Store, PendingIsReplacedPerFieldAndTakenPerEntity) {
  auto c = connection();
  EXPECT_TRUE(store_pending_take(*c, "asset:x").value().empty());
  ASSERT_TRUE(store_pending_put(*c, "asset:x", "favorite", "one"));
  ASSERT_TRUE(store_pending_put(*c, "asset:x", "favorite", "two"));
  ASSERT_TRUE(store_pending_put(*c, "asset:x", "rating", "three"));
  ASSERT_TRUE(store_pending_put(*c, "asset:y", "rating", "four"));
  auto taken = store_pending_take(*c, "asset:x").value();
  // Sorted here so the test does not rest on the order in which rows are taken. The first
  // favorite, one, was replaced by two.
  std::sort(taken.begin(), taken.end());
  EXPECT_EQ(taken, (std::vector<std::string>{"three", "two"}));
  // Taking also deletes: what is left is the row of the other entity.
  EXPECT_EQ(text_of("SELECT group_concat(op_json) FROM sync_pending"), "four");
}

TEST_F(Store, CursorsOnlyGrow) {
  auto c = connection();
  EXPECT_EQ(store_cursor_get(*c, kDevice).value(), std::nullopt);
  ASSERT_TRUE(store_cursor_advance(*c, kDevice, 7));
  ASSERT_TRUE(store_cursor_advance(*c, kDevice, 3));
  ASSERT_TRUE(store_cursor_advance(*c, kOther, 2));
  // Two rows are damaged by hand: the list below leaves out the device that is no id and reads the
  // negative sequence as 0.
  exec("INSERT INTO sync_cursor (device, last_seq) VALUES ('not a device', 1)");
  exec("UPDATE sync_cursor SET last_seq = -4 WHERE device = '" + kOther.to_string() + "'");
  EXPECT_EQ(store_cursor_get(*c, kDevice).value(), 7u);
  EXPECT_EQ(store_cursors_list(*c).value(), (std::map<Uuid, std::uint64_t>{{kDevice, 7}, {kOther, 0}}));
}

TEST_F(Store, QueuedPathsListInOrderAndDelete) {
  // Listed oldest first, and by path where times tie: c at 1, then a and b at 5.
  exec("INSERT INTO sync_added_paths (path, queued_ms) VALUES ('b', 5), ('a', 5), ('c', 1)");
  exec("INSERT INTO sync_removed_paths (path, asset_hash, removed_ms) VALUES ('y', x'01', 3), ('x', x'02', 3), "
       "('z', x'03', 2)");
  auto c = connection();
  EXPECT_EQ(store_added_paths_list(*c).value(), (std::vector<std::string>{"c", "a", "b"}));
  // A path that is not queued does not make the deletion fail.
  const std::vector<std::string> gone{"a", "c", "never there"};
  ASSERT_TRUE(store_added_path_delete(*c, gone));
  EXPECT_EQ(store_added_paths_list(*c).value(), (std::vector<std::string>{"b"}));
  EXPECT_EQ(store_removed_paths_list(*c).value(),
            (std::vector<RemovedPath>{{"z", {3}, 2}, {"x", {2}, 3}, {"y", {1}, 3}}));
  ASSERT_TRUE(store_removed_path_delete(*c, "x"));
  EXPECT_EQ(store_removed_paths_list(*c).value().size(), 2u);
}

TEST_F(Store, AssetHashAndIdLookups) {
  const Uuid asset = Uuid::new_v4();
  insert_asset(asset.to_string(), kHashHex);
  // This two-byte hash is too short for a content hash; the lookup below answers with no value, as
  // for an unknown asset, and not with an error.
  const Uuid short_hash = Uuid::new_v4();
  insert_asset(short_hash.to_string(), "0011");
  auto c = connection();
  const auto hash = *ContentHash::from_hex(kHashHex);
  EXPECT_EQ(store_asset_hash_by_id(*c, asset).value(), hash);
  EXPECT_EQ(store_asset_hash_by_id(*c, Uuid::new_v4()).value(), std::nullopt);
  EXPECT_EQ(store_asset_hash_by_id(*c, short_hash).value(), std::nullopt);
  EXPECT_EQ(store_asset_id_by_hash(*c, hash).value(), asset);
  EXPECT_EQ(store_asset_id_by_hash(*c, ContentHash{}).value(), std::nullopt);
}

TEST_F(Store, DatabaseFailuresAreDatabaseErrors) {
  // With the table gone the insert must fail, and the error's kind tells the caller that the
  // database was the cause.
  exec("DROP TABLE sync_outbox");
  auto c = connection();
  auto pushed = store_outbox_push(*c, "x", 1);
  ASSERT_FALSE(pushed);
  EXPECT_EQ(pushed.error().kind, LibraryErrorKind::Database);
}

}  // namespace
}  // namespace quillory
