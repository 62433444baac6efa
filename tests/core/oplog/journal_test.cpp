#include "core/oplog/oplog.h"

#include <gtest/gtest.h>

#include <string>

#include "core/oplog/store.h"
#include "tests/core/oplog/oplog_test_db.h"

namespace quillory {
namespace {

const Uuid kDevice = *Uuid::parse("67e55044-10b1-426f-9247-bb680e5fe0c8");
const std::string kHashHex = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

class Journal : public testing::CatalogueFixture {
 protected:
  Status<LibraryError> record_setting(db::Transaction& tx, const std::string& key, OpValue value) {
    return journal_record_op(tx, journal_, SettingKey{key}, OpField::Setting, std::move(value));
  }
  db::Transaction begin(db::Connection& c) {
    auto tx = db::Transaction::begin(c);
    EXPECT_TRUE(tx);
    return std::move(*tx);
  }
  std::vector<Op> outbox() {
    std::vector<Op> ops;
    auto c = connection();
    auto query = c->prepare("SELECT op_json FROM sync_outbox ORDER BY id").value();
    while (query.step().value()) ops.push_back(op_from_json(query.column_text(0)).value());
    return ops;
  }

  testing::FixedClock clock_{1'700'000'000'000};
  JournalClock journal_{clock_, kDevice};
};

TEST_F(Journal, RecordsTheOpAndAppliesTheSettingInTheCallersTransaction) {
  {
    auto c = connection();
    auto tx = begin(*c);
    ASSERT_TRUE(record_setting(tx, "theme", Json("dark")));
    ASSERT_TRUE(record_setting(tx, "zoom", Json(3)));
    ASSERT_TRUE(tx.commit());
  }
  const auto ops = outbox();
  ASSERT_EQ(ops.size(), 2u);
  // Two changes within one millisecond: the same wall time, consecutive counters.
  EXPECT_EQ(ops[0].hlc, (Hlc{1'700'000'000'000, 0, kDevice}));
  EXPECT_EQ(ops[1].hlc, (Hlc{1'700'000'000'000, 1, kDevice}));
  EXPECT_EQ(ops[0].entity, EntityKey(SettingKey{"theme"}));
  EXPECT_EQ(ops[0].value, OpValue(Json("dark")));
  EXPECT_EQ(text_of("SELECT group_concat(enqueued_ms) FROM sync_outbox"), "1700000000000,1700000000000");
  EXPECT_EQ(text_of("SELECT value_json FROM library_settings WHERE key = 'theme'"), "\"dark\"");
  EXPECT_EQ(text_of("SELECT hlc FROM sync_field_clock WHERE entity = 'setting:zoom'"), sort_key(ops[1].hlc));
  EXPECT_EQ(text_of("SELECT wall_ms || ' ' || counter FROM sync_clock"), "1700000000000 1");
}

TEST_F(Journal, AFailureRollsBackOpAndChangeTogether) {
  exec("CREATE TRIGGER refuse BEFORE INSERT ON library_settings WHEN NEW.key = 'bad' "
       "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  {
    auto c = connection();
    auto tx = begin(*c);
    ASSERT_TRUE(record_setting(tx, "good", Json(1)));
    auto failed = record_setting(tx, "bad", Json(2));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, LibraryErrorKind::Database);
    // The caller gives up: its transaction goes out of scope without a commit.
  }
  EXPECT_TRUE(outbox().empty());
  EXPECT_EQ(text_of("SELECT COUNT(*) FROM library_settings"), "0");
  EXPECT_EQ(text_of("SELECT COUNT(*) FROM sync_field_clock"), "0");
  EXPECT_EQ(text_of("SELECT wall_ms || ' ' || counter FROM sync_clock"), "0 0");  // the ticks are not consumed
}

TEST_F(Journal, SecondChangeAfterAUsedUpCounterStillWins) {
  exec("UPDATE sync_clock SET wall_ms = 1700000000000, counter = 4294967295");
  {
    auto c = connection();
    auto tx = begin(*c);
    ASSERT_TRUE(record_setting(tx, "k", Json("first")));
    ASSERT_TRUE(record_setting(tx, "k", Json("second")));
    ASSERT_TRUE(tx.commit());
  }
  const auto ops = outbox();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_LT(ops[0].hlc, ops[1].hlc);
  EXPECT_EQ(text_of("SELECT value_json FROM library_settings WHERE key = 'k'"), "\"second\"");
}

TEST_F(Journal, AssetOpsRecordTheClockAndQueueWithoutApplying) {
  const ContentHash hash = *ContentHash::from_hex(kHashHex);
  {
    auto c = connection();
    auto tx = begin(*c);
    ASSERT_TRUE(journal_record_asset_ops(tx, journal_, AssetKey{hash}, OpField::FileAdded, std::string("x/a.jpg")));
    ASSERT_TRUE(tx.commit());
  }
  EXPECT_EQ(outbox().size(), 1u);
  EXPECT_EQ(text_of("SELECT field FROM sync_field_clock WHERE entity = 'asset:" + kHashHex + "'"), "file_added");
  EXPECT_EQ(text_of("SELECT COUNT(*) FROM sync_added_paths"), "0");  // the caller made its own change
}

TEST_F(Journal, AssetChangeWritesRowsAndJournalsPerAsset) {
  ASSERT_TRUE(journal_record_asset_change(pool(), journal_, AssetFieldChange{OpField::Favorite, true, {}, 0}));
  EXPECT_EQ(text_of("SELECT wall_ms FROM sync_clock"), "0");  // nothing at all for no ids

  const Uuid asset = Uuid::new_v4();
  insert_asset(asset.to_string(), kHashHex);
  const Uuid unknown = Uuid::new_v4();
  const auto refused = journal_record_asset_change(pool(), journal_, {OpField::Favorite, true, {asset, unknown}, 5});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "asset " + unknown.to_string() + " not found");
  EXPECT_EQ(text_of("SELECT favorite FROM assets"), "0");
  EXPECT_TRUE(outbox().empty());

  ASSERT_TRUE(journal_record_asset_change(pool(), journal_, {OpField::Favorite, true, {asset}, 5}));
  EXPECT_EQ(text_of("SELECT favorite FROM assets"), "1");
  const auto ops = outbox();
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].entity, EntityKey(AssetKey{*ContentHash::from_hex(kHashHex)}));
  EXPECT_EQ(text_of("SELECT field FROM sync_field_clock"), "favorite");
}

TEST_F(Journal, AssetChangeKeepsNothingWhenAStepFails) {
  const Uuid first = Uuid::new_v4();
  insert_asset(first.to_string(), kHashHex);
  const Uuid second = Uuid::new_v4();
  insert_asset(second.to_string(), std::string(64, 'a'));
  exec("CREATE TRIGGER refuse BEFORE UPDATE OF favorite ON assets WHEN NEW.id = '" + second.to_string() +
       "' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_FALSE(journal_record_asset_change(pool(), journal_, AssetFieldChange{OpField::Favorite, true, {first, second}, 0}));
  EXPECT_EQ(text_of("SELECT group_concat(favorite) FROM assets"), "0,0");
  EXPECT_TRUE(outbox().empty());
}

}  // namespace
}  // namespace quillory
