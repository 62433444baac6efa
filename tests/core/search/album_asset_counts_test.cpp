// The albums group's counts, kept by triggers, stay what counting the members joined to the
// assets gives, whatever order members, assets and their hashes come and go in.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/search/search_groups.h"
#include "core/search/search_text.h"
#include "tests/core/assets/open_library_fixture.h"

namespace quillory {
namespace {

using testing::hash_of;

// Two answers to one question are compared: search_albums(), which uses the kept counts, and
// counted_statement(), which counts afresh each time.
class AlbumAssetCounts : public testing::OpenLibraryTest {
 protected:
  // The group as one statement that counts the members joined to the assets.
  std::vector<AlbumHit> counted_statement() {
    auto c = connection();
    // search_lower is not built into SQLite, so it has to be registered on this connection before
    // the statement that names it is prepared.
    EXPECT_TRUE(search_functions_register(*c));
    auto statement = c->prepare(
        "SELECT id, name, kind, (SELECT COUNT(*) FROM album_members m JOIN assets a ON a.original_hash = m.asset_hash "
        "WHERE m.album_id = albums.id AND m.present = 1) AS asset_count FROM albums "
        "WHERE name IS NOT NULL AND deleted = 0 AND search_lower(name) LIKE '%trip%' "
        "ORDER BY asset_count DESC, name ASC LIMIT 12");
    EXPECT_TRUE(statement);
    std::vector<AlbumHit> hits;
    // The rows keep the order of the statement, most assets first and then by name, so the
    // comparison covers the order as well.
    while (statement->step().value()) {
      hits.push_back(AlbumHit{*Uuid::parse(statement->column_text(0)), statement->column_text(1),
                              statement->column_text(2), statement->column_int64(3)});
    }
    return hits;
  }
};

TEST_F(AlbumAssetCounts, FollowMembersAssetsAndHashesInAnyOrder) {
  // The fixed seed repeats the same walk on each run, so a failing step can be reached again.
  std::mt19937 random(21);
  std::vector<std::string> albums;
  for (int i = 0; i < 5; ++i) {
    albums.push_back(Uuid::new_v4().to_string());
    exec("INSERT INTO albums (id, name, kind, sort_order, created_at) VALUES ('" + albums.back() + "', 'Trip " +
         std::to_string(i) + "', 'manual', " + std::to_string(i) + ", 1)");
  }
  // Hashes 1..12: a member may name a hash before any asset holds it.
  auto hash = [](unsigned n) { return "x'" + hash_of(static_cast<std::uint8_t>(n)).to_hex() + "'"; };
  auto some_album = [&] { return "'" + albums[random() % albums.size()] + "'"; };
  for (int step = 0; step < 400; ++step) {
    // Only twelve hashes, so that inserts, deletes and renames often meet on the same one.
    const unsigned h = 1 + random() % 12;
    switch (random() % 7) {
      case 0:
        // OR IGNORE lets a step that breaks a unique constraint pass without effect instead of
        // failing the test.
        exec("INSERT OR IGNORE INTO assets (id, kind, original_path, original_hash, filename, imported_at) VALUES ('" +
             Uuid::new_v4().to_string() + "', 'photo', 'p" + std::to_string(step) + "', " + hash(h) + ", 'a.jpg', 1)");
        break;
      case 1:
        exec("DELETE FROM assets WHERE original_hash = " + hash(h));
        break;
      case 2:
        // Gives an asset another hash, so one hash may lose its asset and another gain one in a
        // single statement.
        exec("UPDATE OR IGNORE assets SET original_hash = " + hash(1 + random() % 12) +
             " WHERE original_hash = " + hash(h));
        break;
      // Two of the seven draws come here. About a third of these write present as 0, which keeps
      // the member row but takes it out of the count.
      case 3:
      case 4:
        // The appliers' upsert of presence.
        exec("INSERT INTO album_members (album_id, asset_hash, present) VALUES (" + some_album() + ", " + hash(h) +
             ", " + std::to_string(random() % 3 == 0 ? 0 : 1) +
             ") ON CONFLICT (album_id, asset_hash) DO UPDATE SET present = excluded.present");
        break;
      case 5:
        exec("DELETE FROM album_members WHERE asset_hash = " + hash(h) + " AND album_id = " + some_album());
        break;
      default: {
        const std::string to = some_album();
        // Aims every member with this hash at one album, where the pair of album and hash may
        // exist only once. If three other albums hold the hash, one row moves and two are ignored,
        // so the counts must follow only the rows that really changed.
        exec("UPDATE OR IGNORE album_members SET position = 'b', album_id = " + to + " WHERE asset_hash = " + hash(h));
        break;
      }
    }
    // Compares at steps 0, 20 and so on up to 380, and after the last step, so up to twenty
    // changes pile up between two checks.
    if (step % 20 == 0 || step == 399) {
      auto found = search_albums(library(), "trip", 12);
      ASSERT_TRUE(found) << found.error().message();
      // There are five albums and both sides take up to 12, so the limit cuts none off.
      EXPECT_EQ(*found, counted_statement()) << "step " << step;
    }
  }
}

}  // namespace
}  // namespace quillory
