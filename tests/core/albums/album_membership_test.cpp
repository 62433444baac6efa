/*
 * Checks adding, removing, moving and covering with album members. Order is held in text keys that
 * sort bytewise and end in the fixture's device suffix HXn4, so a move rewrites one key instead of
 * renumbering the album. The tests compare three things: the visible order, the exact key and the
 * number of operations in the outbox. Failures are forced with SQL triggers to show that rows and
 * operations are undone together.
 */
#include "core/albums/album_membership.h"

#include <gtest/gtest.h>

#include "core/albums/album_lifecycle.h"
#include "tests/core/albums/album_library_fixture.h"

namespace quillory {
namespace {

using testing::hash_of;

class AlbumMembership : public testing::AlbumLibraryTest {
 protected:
  void SetUp() override {
    AlbumLibraryTest::SetUp();
    album_ = album_create(library(), "A", std::nullopt, 1)->id;
    // Indexes into ids_ start at 0 but hashes at 1, so id(0) has hash_of(1) and id(2) has
    // hash_of(3); later tests rely on this shift.
    for (std::uint8_t i = 1; i <= 4; ++i) ids_.push_back(add_asset(hash_of(i), "p" + std::to_string(i) + ".jpg"));
  }
  Uuid id(std::size_t i) const { return *Uuid::parse(ids_[i]); }
  // Adds to album_ unless another album is given, and returns how many assets became members.
  std::uint64_t add(std::vector<Uuid> assets, const Uuid* album = nullptr) {
    auto added = album_add_assets(library(), album ? *album : album_, assets);
    EXPECT_TRUE(added) << (added ? "" : added.error().message());
    return added ? *added : 0;
  }
  void move(std::size_t i, std::int64_t index) {
    auto moved = album_set_position(library(), album_, id(i), index);
    ASSERT_TRUE(moved) << moved.error().message();
  }
  std::vector<std::string> order(std::initializer_list<std::size_t> indexes) {
    std::vector<std::string> out;
    for (std::size_t i : indexes) out.push_back(ids_[i]);
    return out;
  }
  Uuid album_;
  std::vector<std::string> ids_;
};

TEST_F(AlbumMembership, AddingAppendsOnceWithKeysThatFollowEachOther) {
  EXPECT_EQ(add({}), 0u);
  // Five ids give three members: the unknown one is skipped and the repeated one counts once. They
  // get the keys a0, a1 and a2, each with the suffix.
  EXPECT_EQ(add({id(0), Uuid::new_v4(), id(1), id(0), id(2)}), 3u);
  EXPECT_EQ(members(album_), order({0, 1, 2}));
  EXPECT_EQ(position_of(ids_[2]), "a2HXn4");
  const std::size_t journaled = outbox().size();
  EXPECT_EQ(add({id(1), id(3)}), 1u);  // already a member: unchanged and not counted
  EXPECT_EQ(position_of(ids_[1]), "a1HXn4");
  EXPECT_EQ(position_of(ids_[3]), "a3HXn4");
  const auto ops = outbox();
  // One new member makes two operations, its presence and then its key. The asset that was already
  // a member makes none.
  ASSERT_EQ(ops.size(), journaled + 2);
  EXPECT_EQ(ops[journaled].field, OpField::MemberPresent);
  EXPECT_EQ(ops[journaled + 1].value, OpValue(std::string("a3HXn4")));
}

TEST_F(AlbumMembership, MissingAndDeletedAlbumsTakeNothing) {
  const Uuid unknown = Uuid::new_v4();
  const std::size_t journaled = outbox().size();
  EXPECT_EQ(add({id(0)}, &unknown), 0u);
  ASSERT_TRUE(album_journal_field(library(), album_, OpField::AlbumDeleted, true));
  EXPECT_EQ(add({id(0)}), 0u);
  // The one new operation is the deletion itself; neither add journaled anything.
  EXPECT_EQ(outbox().size(), journaled + 1);
}

TEST_F(AlbumMembership, RemovingCountsPresentMembersAndKeepsTheirKeys) {
  add({id(0), id(1)});
  // Only id(1) counts, and just once: its second mention finds it already removed, id(2) was never
  // a member and the last id is unknown.
  EXPECT_EQ(*album_remove_assets(library(), album_, std::vector<Uuid>{id(1), id(1), id(2), Uuid::new_v4()}), 1u);
  EXPECT_EQ(members(album_), order({0}));
  // Removal clears the present flag and keeps the row with its key, so the member's old place is
  // not lost.
  EXPECT_EQ(texts("SELECT position FROM album_members WHERE present = 0"), (std::vector<std::string>{"a1HXn4"}));
  EXPECT_EQ(*album_remove_assets(library(), Uuid::new_v4(), std::vector<Uuid>{id(0)}), 0u);
}

// One case of a move in an album that starts as assets 0, 1, 2, with the key and the order
// expected afterwards.
struct Move {
  std::size_t asset;
  std::int64_t index;
  std::string key;  // "" when nothing is journaled
  std::vector<std::size_t> order;
};

// The index is a place among the other members. Asset 2 moved to 1 goes between a0HXn4 and a1HXn4
// and gets a19HXn4, which sorts below a1HXn4 because '9' comes before 'H'. In the same way a09HXn4
// goes before the first. An index of -5 acts as 0 and 1000 as the end, and a move to the present
// place writes nothing.
TEST_F(AlbumMembership, MovesTakeAKeyBetweenTheNewNeighbours) {
  const Move moves[] = {
      {2, 1, "a19HXn4", {0, 2, 1}}, {0, 2, "a3HXn4", {1, 2, 0}}, {2, 0, "a09HXn4", {2, 0, 1}},
      {1, 1, "", {0, 1, 2}},        {1, -5, "a09HXn4", {1, 0, 2}}, {0, 1000, "a3HXn4", {1, 2, 0}},
  };
  for (const Move& m : moves) {
    // Deleting the rows makes the keys start at a0 again in each case. The outbox keeps growing,
    // so its size is taken anew after the add.
    exec("DELETE FROM album_members");
    add({id(0), id(1), id(2)});
    const std::size_t journaled = outbox().size();
    move(m.asset, m.index);
    const auto ops = outbox();
    ASSERT_EQ(ops.size(), journaled + (m.key.empty() ? 0 : 1)) << m.asset << " to " << m.index;
    if (!m.key.empty()) {
      EXPECT_EQ(ops.back().value, OpValue(m.key)) << m.asset << " to " << m.index;
    }
    std::vector<std::string> expected;
    for (std::size_t i : m.order) expected.push_back(ids_[i]);
    EXPECT_EQ(members(album_), expected) << m.asset << " to " << m.index;
  }
}

// The index counts what the album's pages show: a trashed member between two others does not
// shift the place a member is moved to.
TEST_F(AlbumMembership, TrashedMembersDoNotCountInAMove) {
  add({id(0), id(1), id(2), id(3)});
  exec("UPDATE assets SET deleted_at = 5 WHERE id = '" + ids_[1] + "'");
  move(3, 1);  // live order A C D: D goes between A and C
  exec("UPDATE assets SET deleted_at = NULL");
  // With the trashed member restored, its place shows where the new key fell: after a1HXn4 and
  // before a2HXn4.
  EXPECT_EQ(members(album_), order({0, 1, 3, 2}));
}

TEST_F(AlbumMembership, MovesAndCoversNeedAPresentMember) {
  const Uuid other = album_create(library(), "B", std::nullopt, 1)->id;
  add({id(0)});
  // Asset 1 is a member of the other album only, so the refusals below show that membership is
  // checked for the album named in the call.
  add({id(1)}, &other);
  auto moved = album_set_position(library(), album_, id(1), 0);
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().message(), "asset " + ids_[1] + " is not a member of album " + album_.to_string());
  ASSERT_FALSE(album_set_cover(library(), album_, id(1)));
  ASSERT_FALSE(album_set_cover(library(), album_, Uuid::new_v4()));
  EXPECT_EQ(texts("SELECT IFNULL(cover_asset_hash, 'NULL') FROM albums WHERE id = '" + album_.to_string() + "'"),
            (std::vector<std::string>{"NULL"}));
  ASSERT_TRUE(album_set_cover(library(), album_, id(0)));
  // The cover is stored as the content hash of the asset, not as its id.
  EXPECT_EQ(texts("SELECT lower(hex(cover_asset_hash)) FROM albums WHERE id = '" + album_.to_string() + "'"),
            (std::vector<std::string>{hash_of(1).to_hex()}));
}

TEST_F(AlbumMembership, FailuresLeaveNoOperationBehind) {
  // The trigger refuses the third asset of the batch, after the first two have been handled, so
  // the checks below find leftovers if the batch is not undone as a whole.
  exec("CREATE TRIGGER refuse BEFORE INSERT ON album_members WHEN NEW.asset_hash = x'" + hash_of(3).to_hex() +
       "' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const std::size_t journaled = outbox().size();
  auto added = album_add_assets(library(), album_, std::vector<Uuid>{id(0), id(1), id(2)});
  ASSERT_FALSE(added);
  EXPECT_EQ(added.error().message(), "database error: refused");
  EXPECT_EQ(outbox().size(), journaled);
  EXPECT_EQ(count("SELECT COUNT(*) FROM album_members"), 0);

  add({id(0), id(1)});
  // The first trigger is still in place but concerns only hash 3, so the add above passes. This
  // one refuses a change of key and is met by the move.
  exec("CREATE TRIGGER refuse_move BEFORE UPDATE OF position ON album_members BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const std::size_t before_move = outbox().size();
  auto moved = album_set_position(library(), album_, id(1), 0);
  ASSERT_FALSE(moved);
  // A move wraps the database error in one more prefix than an add does.
  EXPECT_EQ(moved.error().message(), "library error: database error: refused");
  EXPECT_EQ(outbox().size(), before_move);
}

}  // namespace
}  // namespace quillory
