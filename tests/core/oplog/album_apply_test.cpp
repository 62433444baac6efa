/*
 * Sends album and member operations through apply_op_batch and reads the resulting rows back with
 * SQL. The helpers stamp each operation with counter 0 and one fixed device, so the wall time
 * alone decides which of two operations is newer. Counts add up in stats_ over a whole test, so an
 * expected count covers everything sent before the check. Deletes are followed in two places: the
 * deleted flag, and members_cleared_hlc, the key that decides which memberships still count.
 */
#include "core/oplog/album_apply.h"

#include <gtest/gtest.h>

#include <string>

#include "core/oplog/apply.h"
#include "tests/core/oplog/oplog_test_db.h"
#include "tests/support/captured_log.h"

namespace quillory {
namespace {

const Uuid kDevice = *Uuid::parse("67e55044-10b1-426f-9247-bb680e5fe0c8");
const Uuid kAlbum = *Uuid::parse("3b2f6c1e-8d4a-4f0b-9c7e-5a1d2e3f4a5b");
const std::string kAlbumText = kAlbum.to_string();
const ContentHash kHash = *ContentHash::from_hex(std::string(64, 'a'));

class AlbumApply : public testing::CatalogueFixture {
 protected:
  void SetUp() override {
    // The log capture is one shared instance, so lines left by earlier tests are taken out here.
    // The malformed-value test counts its lines exactly.
    testing::CapturedLog::instance().take();
    CatalogueFixture::SetUp();
  }
  Status<LibraryError> apply(std::uint64_t wall, EntityKey entity, OpField field, OpValue value) {
    auto c = connection();
    return apply_op_batch(*c, Op{Hlc{wall, 0, kDevice}, std::move(entity), field, std::move(value)}, stats_);
  }
  Status<LibraryError> album(std::uint64_t wall, OpField field, OpValue value) {
    return apply(wall, AlbumKey{kAlbum}, field, std::move(value));
  }
  Status<LibraryError> present(std::uint64_t wall, bool value) {
    return apply(wall, MemberKey{kAlbum, kHash}, OpField::MemberPresent, value);
  }
  // present, present_hlc's wall time ("" when none), position
  std::string member() {
    // The first 20 characters of a key are the zero-padded wall time, so the cast turns
    // "00000000000000000010" into 10. An empty key casts to 0, and an empty position leaves a
    // trailing blank, as in "0 10 ".
    return text_of("SELECT present || ' ' || CAST(substr(present_hlc, 1, 20) AS INTEGER) || ' ' || position "
                   "FROM album_members");
  }
  std::string cleared_at() { return text_of("SELECT CAST(substr(members_cleared_hlc, 1, 20) AS INTEGER) FROM albums"); }
  std::string key(std::uint64_t wall) { return sort_key(Hlc{wall, 0, kDevice}); }
  ApplyStats stats_;
};

TEST_F(AlbumApply, FirstOperationMakesAManualAlbumAndFieldsFollowTheirOperations) {
  // Any album field can be the first to arrive: this one creates the row, and the other columns
  // hold their defaults.
  ASSERT_TRUE(album(5, OpField::AlbumSortOrder, std::int64_t{-3}));
  EXPECT_EQ(text_of("SELECT IFNULL(name, 'NULL') || ' ' || kind || ' ' || sort_order || ' ' || created_at || ' ' || "
                    "deleted || ' [' || members_cleared_hlc || ']' FROM albums"),
            "NULL manual -3 0 0 []");
  // Four operations share wall time 6 and all apply, because each field has a clock of its own.
  ASSERT_TRUE(album(6, OpField::AlbumName, std::string("Summer")));
  ASSERT_TRUE(album(6, OpField::AlbumCreatedAt, std::int64_t{1700}));
  ASSERT_TRUE(album(6, OpField::AlbumCover, kHash));
  ASSERT_TRUE(album(6, OpField::AlbumRules, std::string(R"({"version":1})")));
  // hex() writes the stored bytes in upper case: 64 times 'A' means the cover is kept as 32 raw
  // bytes, not as hex text.
  EXPECT_EQ(text_of("SELECT name || ' ' || kind || ' ' || rule_json || ' ' || created_at || ' ' || "
                    "hex(cover_asset_hash) FROM albums"),
            "Summer smart {\"version\":1} 1700 " + std::string(64, 'A'));
  // Rules decide the kind: a value made the album smart, and clearing it turns the album back to
  // manual.
  ASSERT_TRUE(album(7, OpField::AlbumRules, std::monostate{}));
  ASSERT_TRUE(album(7, OpField::AlbumCover, std::monostate{}));
  EXPECT_EQ(text_of("SELECT kind || ' ' || IFNULL(rule_json, 'NULL') || ' ' || IFNULL(cover_asset_hash, 'NULL') "
                    "FROM albums"),
            "manual NULL NULL");
  // An older rename loses to the stored one.
  ASSERT_TRUE(album(1, OpField::AlbumName, std::string("Old")));
  EXPECT_EQ(text_of("SELECT name FROM albums"), "Summer");
  // Seven are the sort order, the four at wall time 6 and the two that clear a value.
  EXPECT_EQ(stats_.applied, 7u);
  EXPECT_EQ(stats_.skipped, 1u);
}

TEST_F(AlbumApply, MemberOperationsNeedNeitherAlbumNorAsset) {
  ASSERT_TRUE(apply(3, MemberKey{kAlbum, kHash}, OpField::MemberPosition, std::string("a0")));
  EXPECT_EQ(member(), "0 0 a0");  // no membership clock yet
  ASSERT_TRUE(present(4, true));
  EXPECT_EQ(member(), "1 4 a0");
  EXPECT_EQ(text_of("SELECT COUNT(*) FROM albums"), "0");
  ASSERT_TRUE(present(5, false));  // a removal keeps the position
  EXPECT_EQ(member(), "0 5 a0");
}

TEST_F(AlbumApply, ADeleteTakesOutOlderMembershipsInEitherOrder) {
  // A membership for an album never seen is present; the newer delete then clears it.
  ASSERT_TRUE(present(10, true));
  // Clearing sets present to 0 but leaves the membership's own key at 10, so later memberships are
  // still compared with the real one.
  ASSERT_TRUE(album(20, OpField::AlbumDeleted, true));
  EXPECT_EQ(member(), "0 10 ");
  EXPECT_EQ(cleared_at(), "20");
  // Arriving after the delete, an older membership is stored as out, with its own key...
  ASSERT_TRUE(present(15, true));
  EXPECT_EQ(member(), "0 15 ");
  // ...an equal key does not count as newer, a newer one brings the member back.
  exec("UPDATE sync_field_clock SET hlc = '' WHERE field = 'member_present'");
  // The emptied field clock sorts below every key, so this operation passes the last-writer check
  // and its result rests on the clearing key alone.
  ASSERT_TRUE(present(20, true));
  EXPECT_EQ(member(), "0 20 ");
  ASSERT_TRUE(present(25, true));
  EXPECT_EQ(member(), "1 25 ");
  // An older delete arriving late clears nothing newer, loses its field clock and keeps the
  // newer clearing key.
  ASSERT_TRUE(album(12, OpField::AlbumDeleted, true));
  EXPECT_EQ(member(), "1 25 ");
  EXPECT_EQ(cleared_at(), "20");
  EXPECT_EQ(text_of("SELECT deleted FROM albums"), "1");
}

// The delete at 20 loses to the flag set at 30, yet must clear the member from 10. Had it arrived
// before the operation at 30, it would have won and cleared it, and both orders have to end with
// the same rows.
TEST_F(AlbumApply, ALosingDeleteStillClearsOlderMembers) {
  ASSERT_TRUE(album(30, OpField::AlbumDeleted, false));
  ASSERT_TRUE(present(10, true));
  ASSERT_TRUE(album(20, OpField::AlbumDeleted, true));
  EXPECT_EQ(stats_.skipped, 1u);
  EXPECT_EQ(text_of("SELECT deleted FROM albums"), "0");
  EXPECT_EQ(member(), "0 10 ");
  // The undelete at 30 did not move the clearing key; only the delete set it.
  EXPECT_EQ(cleared_at(), "20");
}

TEST_F(AlbumApply, ValuesOfTheWrongShapeAreSkippedBeforeTheyTouchAnything) {
  ASSERT_TRUE(album(1, OpField::AlbumName, std::string("Kept")));
  const std::pair<OpField, OpValue> malformed[] = {
      {OpField::AlbumName, true},
      {OpField::AlbumName, std::monostate{}},
      {OpField::AlbumDeleted, std::string("yes")},
      {OpField::AlbumSortOrder, std::uint64_t{1}},
      {OpField::AlbumCover, std::string("not a hash")},
  };
  // Wall time 2 is newer than the stored name's 1, so the shape of the value, not its age, gets
  // the rename skipped.
  for (const auto& [field, value] : malformed) ASSERT_TRUE(album(2, field, value));
  ASSERT_TRUE(apply(2, MemberKey{kAlbum, kHash}, OpField::MemberPosition, std::int64_t{4}));
  ASSERT_TRUE(apply(2, MemberKey{kAlbum, kHash}, OpField::MemberPresent, std::string("true")));
  EXPECT_EQ(stats_.skipped, 7u);
  EXPECT_EQ(stats_.applied, 1u);
  EXPECT_EQ(text_of("SELECT name || ' ' || deleted FROM albums"), "Kept 0");
  EXPECT_EQ(text_of("SELECT COUNT(*) FROM album_members"), "0");
  // The single clock belongs to the valid rename. A clock written for a malformed value would make
  // a good operation with an older stamp lose later.
  EXPECT_EQ(text_of("SELECT COUNT(*) FROM sync_field_clock"), "1");
  const auto lines = testing::CapturedLog::instance().take();
  EXPECT_EQ(testing::CapturedLog::count(lines, "op log: an operation with a malformed value was skipped"), 7u);
}

}  // namespace
}  // namespace quillory
