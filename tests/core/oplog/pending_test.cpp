#include "core/oplog/pending.h"

#include <gtest/gtest.h>

#include <string>

#include "core/db/transaction.h"
#include "core/oplog/apply.h"
#include "core/oplog/oplog.h"
#include "core/oplog/store.h"
#include "tests/core/assets/open_library_fixture.h"
#include "tests/support/captured_log.h"

namespace quillory {
namespace {

using testing::hash_of;

const Uuid kPeer = *Uuid::parse("67e55044-10b1-426f-9247-bb680e5fe0c8");

class Pending : public testing::OpenLibraryTest {
 protected:
  void SetUp() override {
    testing::CapturedLog::instance().take();
    OpenLibraryTest::SetUp();
  }
  // A peer's operation, received as the segment reader would hand it on.
  void receive(std::uint64_t wall, const ContentHash& hash, OpField field, OpValue value) {
    auto c = connection();
    ApplyStats stats;
    ASSERT_TRUE(apply_op_batch(*c, Op{Hlc{wall, 0, kPeer}, AssetKey{hash}, field, std::move(value)}, stats));
    ASSERT_EQ(stats.waiting, 1u);
  }
  std::uint64_t pass() {
    auto carried = apply_pending_ops(library());
    EXPECT_TRUE(carried) << (carried ? "" : carried.error().message());
    return carried ? *carried : 0;
  }
  const Json kStack = Json::parse(R"({"ops":[{"type":"background_removal","mask":"subject"}]})");
};

TEST_F(Pending, AnImportedAssetGetsItsWaitingFieldsInTheImportsTransaction) {
  EXPECT_EQ(pass(), 0u);
  receive(100, hash_of(1), OpField::Favorite, true);
  receive(200, hash_of(1), OpField::EditStack, kStack);
  const std::string id = add_asset(hash_of(1), "a.jpg");
  {
    auto c = connection();
    auto tx = db::Transaction::begin(*c, db::TransactionKind::Immediate);
    ASSERT_TRUE(tx);
    ASSERT_TRUE(apply_pending_for_asset(tx->connection(), *Uuid::parse(id), hash_of(1)));
    ASSERT_TRUE(tx->commit());
  }
  EXPECT_EQ(count("SELECT favorite FROM assets"), 1);
  EXPECT_EQ(count("SELECT updated_at FROM edits"), 200);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sync_pending"), 0);
}

TEST_F(Pending, APassCarriesOutWhatHasItsRowAndLeavesTheRest) {
  receive(100, hash_of(1), OpField::Favorite, true);
  receive(200, hash_of(1), OpField::EditStack, kStack);
  receive(300, hash_of(2), OpField::Favorite, true);
  exec("INSERT INTO sync_pending (entity, field, op_json) VALUES ('face:" + Uuid::new_v4().to_string() +
       "', 'face_person', '{}')");
  exec("INSERT INTO sync_pending (entity, field, op_json) VALUES ('asset:" + hash_of(1).to_hex() +
       "', 'rating', 'not an op')");
  add_asset(hash_of(1), "a.jpg");
  EXPECT_EQ(pass(), 2u);
  EXPECT_EQ(count("SELECT favorite FROM assets"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM edits"), 1);
  // The face without its row and the asset not imported yet still wait; the line that does not
  // decode is gone.
  EXPECT_EQ(texts("SELECT field FROM sync_pending ORDER BY field"), (std::vector<std::string>{"face_person", "favorite"}));
  const auto lines = testing::CapturedLog::instance().take();
  EXPECT_EQ(testing::CapturedLog::count(lines, "op log: a waiting op could not be decoded"), 1u);
}

// A change made here after the row appeared is newer than the waiting one, which must not
// overwrite it: neither in a pass nor in the import's own step.
TEST_F(Pending, AWaitingOperationNeverOverwritesANewerLocalChange) {
  receive(100, hash_of(1), OpField::Favorite, true);
  receive(100, hash_of(2), OpField::Favorite, true);
  const std::string first = add_asset(hash_of(1), "a.jpg");
  const std::string second = add_asset(hash_of(2), "b.jpg");
  for (const std::string& id : {first, second}) {
    ASSERT_TRUE(journal_record_asset_change(library().pool, journal_clock(library()),
                                            AssetFieldChange{OpField::Favorite, false, {*Uuid::parse(id)}, kStart}));
  }
  {
    auto c = connection();
    auto tx = db::Transaction::begin(*c, db::TransactionKind::Immediate);
    ASSERT_TRUE(apply_pending_for_asset(tx->connection(), *Uuid::parse(second), hash_of(2)));
    ASSERT_TRUE(tx->commit());
  }
  EXPECT_EQ(pass(), 0u);
  EXPECT_EQ(count("SELECT SUM(favorite) FROM assets"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sync_pending"), 0);
}

// Waiting operations of one pass run oldest first, not in the table's order (by entity and
// field name, which puts deleted_at before rating); triggers record the order of the writes.
TEST_F(Pending, WaitingOperationsRunInClockOrder) {
  receive(300, hash_of(1), OpField::DeletedAt, std::int64_t{3});
  receive(100, hash_of(1), OpField::Rating, std::uint64_t{2});
  exec("CREATE TABLE writes (what TEXT)");
  exec("CREATE TRIGGER rating_written AFTER UPDATE OF rating ON assets BEGIN INSERT INTO writes VALUES ('rating'); END");
  exec("CREATE TRIGGER deleted_written AFTER UPDATE OF deleted_at ON assets BEGIN INSERT INTO writes VALUES "
       "('deleted_at'); END");
  add_asset(hash_of(1), "a.jpg");
  EXPECT_EQ(pass(), 2u);
  EXPECT_EQ(texts("SELECT what FROM writes ORDER BY rowid"), (std::vector<std::string>{"rating", "deleted_at"}));
}

TEST_F(Pending, AFailingPassPutsEveryTakenRowBack) {
  receive(100, hash_of(1), OpField::Favorite, true);
  receive(200, hash_of(1), OpField::EditStack, kStack);
  add_asset(hash_of(1), "a.jpg");
  exec("CREATE TRIGGER refuse BEFORE INSERT ON edits BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto carried = apply_pending_ops(library());
  ASSERT_FALSE(carried);
  EXPECT_EQ(carried.error().kind, LibraryErrorKind::Database);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sync_pending"), 2);
  EXPECT_EQ(count("SELECT favorite FROM assets"), 0);
}

// Slices of one entity at a time walk the waiting entities in key order, pass over those
// without a row, and end where one pass would.
TEST_F(Pending, SlicesInKeyOrderCarryOutWhatOnePassWould) {
  receive(100, hash_of(3), OpField::Favorite, true);
  receive(200, hash_of(1), OpField::Favorite, true);
  receive(300, hash_of(1), OpField::Rating, std::uint64_t{4});
  receive(400, hash_of(2), OpField::Favorite, true);  // no row: still waits afterwards
  add_asset(hash_of(1), "a.jpg");
  add_asset(hash_of(3), "c.jpg");
  std::vector<std::uint64_t> carried;
  std::string after;
  for (bool more = true; more;) {
    auto c = connection();
    auto slice = apply_pending_slice(*c, after, 1);
    ASSERT_TRUE(slice) << slice.error().message();
    carried.push_back(slice->carried_out);
    more = slice->more;
    after = slice->last_entity;
  }
  EXPECT_EQ(carried, (std::vector<std::uint64_t>{2, 1, 0}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets WHERE favorite = 1"), 2);
  EXPECT_EQ(count("SELECT rating FROM assets WHERE original_path = 'a.jpg'"), 4);
  EXPECT_EQ(texts("SELECT entity FROM sync_pending"), std::vector<std::string>{"asset:" + hash_of(2).to_hex()});
}

}  // namespace
}  // namespace quillory
