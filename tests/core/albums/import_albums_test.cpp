/*
 * Checks that an import puts its asset groups into manual albums of the given names. Each test
 * passes names and groups through run(), where the index of a name is its group number, then reads
 * the resulting albums and member counts back with albums(). Runs within one test share the
 * library, which is how a repeated import is checked.
 */
#include "core/albums/import_albums.h"

#include <gtest/gtest.h>

#include <map>

#include "core/albums/album_lifecycle.h"
#include "tests/core/albums/album_library_fixture.h"
#include "tests/support/captured_log.h"

namespace quillory {
namespace {

using testing::hash_of;

class ImportAlbums : public testing::AlbumLibraryTest {
 protected:
  void SetUp() override {
    testing::CapturedLog::instance().take();
    AlbumLibraryTest::SetUp();
    // assets_[i - 1] has the hash hash_of(i), so the hash_of(2) in the trigger further down is
    // assets_[1].
    for (std::uint8_t i = 1; i <= 4; ++i) assets_.push_back(*Uuid::parse(add_asset(hash_of(i), "p.jpg")));
  }
  void run(std::vector<std::optional<std::string>> names, std::map<std::size_t, std::vector<Uuid>> groups) {
    // operator[] answers a group absent from the map with an empty list, which is how "Empty" gets
    // no assets.
    import_file_into_album(library(), names, [&](std::size_t group) { return groups[group]; });
  }
  // "name: member count" of every live manual album, by name then creation.
  std::vector<std::string> albums() {
    return texts("SELECT a.name || ': ' || (SELECT COUNT(*) FROM album_members m WHERE m.album_id = a.id AND "
                 "m.present = 1) FROM albums a WHERE a.deleted = 0 AND a.kind = 'manual' ORDER BY a.name, a.sort_order");
  }
  std::vector<Uuid> assets_;
};

TEST_F(ImportAlbums, GroupsWithANameAndAssetsFillTheAlbumOfThatName) {
  // Groups 0 and 3 share a name and asset 1, so two plus two make three members. Group 1 has no
  // name and group 2 no assets; neither makes an album.
  run({"Trip - Day 1", std::nullopt, "Empty", "Trip - Day 1"},
      {{0, {assets_[0], assets_[1]}}, {1, {assets_[2]}}, {3, {assets_[1], assets_[3]}}});
  EXPECT_EQ(albums(), (std::vector<std::string>{"Trip - Day 1: 3"}));
  // A later import of the same folder adds what is new, files already in the library included.
  run({"Trip - Day 1"}, {{0, {assets_[0], assets_[2]}}});
  EXPECT_EQ(albums(), (std::vector<std::string>{"Trip - Day 1: 4"}));
  EXPECT_EQ(count("SELECT created_at FROM albums"), kStart);
  run({}, {});
}

TEST_F(ImportAlbums, SmartRenamedAndDeletedAlbumsAreNotTheFoldersAlbum) {
  ASSERT_TRUE(album_create(library(), "Trip", std::string(R"({"version":1})"), 1));
  const Uuid deleted = album_create(library(), "Trip", std::nullopt, 1)->id;
  ASSERT_TRUE(album_journal_field(library(), deleted, OpField::AlbumDeleted, true));
  const Uuid renamed = album_create(library(), "Beach", std::nullopt, 1)->id;
  run({"Beach"}, {{0, {assets_[0]}}});
  ASSERT_TRUE(album_journal_field(library(), renamed, OpField::AlbumName, std::string("Holiday")));
  // The first import went into the album now called Holiday, so Beach has to be made anew here.
  run({"Trip", "Beach"}, {{0, {assets_[1]}}, {1, {assets_[2]}}});
  EXPECT_EQ(albums(), (std::vector<std::string>{"Beach: 1", "Holiday: 1", "Trip: 1"}));
}

TEST_F(ImportAlbums, AFailingGroupIsLoggedAndTheOthersStillGetTheirAlbums) {
  exec("CREATE TRIGGER refuse BEFORE INSERT ON album_members WHEN NEW.asset_hash = x'" + hash_of(2).to_hex() +
       "' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  run({"A", "B"}, {{0, {assets_[0], assets_[1]}}, {1, {assets_[2]}}});
  // Asset 0 was not refused, yet A ends at 0: the members of a group go in together or not at all,
  // while the album itself stays.
  EXPECT_EQ(albums(), (std::vector<std::string>{"A: 0", "B: 1"}));
  const auto lines = testing::CapturedLog::instance().take();
  EXPECT_EQ(testing::CapturedLog::count(lines, "[import] auto-album A sync failed: database error: refused"), 1u);
}

}  // namespace
}  // namespace quillory
