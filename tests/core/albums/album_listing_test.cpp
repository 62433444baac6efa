/*
 * Checks the read side of albums: the list of live albums, the count and cover of one album, and
 * paging through its members. Albums and members are made through the lifecycle and membership
 * calls, then rows are altered by SQL to reach states those calls do not produce, such as members
 * without an asset or ids that do not decode. Paging passes each page's next_cursor back as text
 * through album_page_cursor_parse, so the written and the parsed form are tested together.
 */
#include "core/albums/album_listing.h"

#include <gtest/gtest.h>

#include "core/albums/album_lifecycle.h"
#include "core/albums/album_membership.h"
#include "tests/core/albums/album_library_fixture.h"

namespace quillory {
namespace {

using testing::hash_of;

class AlbumListing : public testing::AlbumLibraryTest {
 protected:
  Uuid create(const std::string& name, std::int64_t created_at = 1) {
    return album_create(library(), name, std::nullopt, created_at)->id;
  }
  void add(const Uuid& album, std::vector<std::string> ids) {
    std::vector<Uuid> parsed;
    for (const auto& id : ids) parsed.push_back(*Uuid::parse(id));
    ASSERT_TRUE(album_add_assets(library(), album, parsed));
  }
  // A member whose content this computer has no asset for.
  void add_foreign_member(const Uuid& album, std::uint8_t seed) {
    // Written straight to the table, because album_add_assets takes asset ids and this content has
    // none. The bare key 'a0' sorts ahead of "a0HXn4", so such a member stands first in the
    // album's order.
    exec("INSERT INTO album_members (album_id, asset_hash, present, position) VALUES ('" + album.to_string() +
         "', x'" + hash_of(seed).to_hex() + "', 1, 'a0')");
  }
  std::vector<Album> list() {
    auto albums = albums_list(library());
    EXPECT_TRUE(albums) << (albums ? "" : albums.error().message());
    return albums ? *albums : std::vector<Album>{};
  }
  AlbumMeta meta(const Uuid& album) { return album_meta(library(), album).value(); }
  // Fetches one page, starting from the beginning when there is no cursor. A failure is recorded
  // and gives an empty page.
  AssetsPage page(const Uuid& album, std::uint32_t limit, const std::optional<std::string>& cursor = std::nullopt) {
    std::optional<AlbumPageCursor> after;
    if (cursor) after = album_page_cursor_parse(*cursor).value();
    auto got = album_assets_page(library(), album, after, limit);
    EXPECT_TRUE(got) << (got ? "" : got.error().message());
    return got ? *got : AssetsPage{};
  }
  std::vector<std::string> ids(const AssetsPage& p) {
    std::vector<std::string> out;
    for (const AssetRow& row : p.rows) out.push_back(row.id.to_string());
    return out;
  }
};

TEST_F(AlbumListing, ListsLiveAlbumsInOrderWithTheirCountsAndPinnedCovers) {
  // The creation times decide the order later on: both live albums end up with sort order -1, so 5
  // comes before 9 although "first" was moved first.
  const Uuid later = create("later", 5);
  const Uuid first = create("first", 9);
  const Uuid gone = create("gone");
  ASSERT_TRUE(album_journal_field(library(), first, OpField::AlbumSortOrder, std::int64_t{-1}));
  ASSERT_TRUE(album_journal_field(library(), gone, OpField::AlbumDeleted, true));
  ASSERT_TRUE(album_journal_field(library(), later, OpField::AlbumSortOrder, std::int64_t{-1}));
  const std::string a = add_asset(hash_of(1), "a.jpg");
  const std::string trashed = add_asset(hash_of(2), "b.jpg", 7);
  add(first, {a, trashed});
  add_foreign_member(first, 9);
  const auto albums = list();
  ASSERT_EQ(albums.size(), 2u);
  // Equal orders: the older creation first.
  EXPECT_EQ(albums[0].id, later);
  EXPECT_EQ(albums[1].id, first);
  EXPECT_EQ(albums[1].asset_count, 2);  // the trashed member counts, the one without an asset does not
  EXPECT_EQ(albums[1].cover_asset_id, std::nullopt) << "the list has only pinned covers";
  // Without a pinned cover album_meta still finds one among the members, here the asset that is
  // not in the trash.
  EXPECT_EQ(meta(first).cover_asset_id, *Uuid::parse(a));

  // A pinned cover stays the cover after its asset leaves the album.
  ASSERT_TRUE(album_set_cover(library(), first, *Uuid::parse(trashed)));
  // Removing the trashed asset lowers the count from 2 to 1 but leaves the pin untouched, in the
  // list as well as in the single album's data.
  ASSERT_TRUE(album_remove_assets(library(), first, std::vector<Uuid>{*Uuid::parse(trashed)}));
  EXPECT_EQ(list()[1].cover_asset_id, *Uuid::parse(trashed));
  EXPECT_EQ(meta(first).cover_asset_id, *Uuid::parse(trashed));
  EXPECT_EQ(album_meta_json(meta(first)),
            (Json{{"id", first.to_string()}, {"asset_count", 1}, {"cover_asset_id", trashed}}));
}

TEST_F(AlbumListing, RowsThatDoNotDecode) {
  const Uuid album = create("x");
  // A missing kind reads as manual. The cover hash matches the asset inserted next, whose id is no
  // UUID, so the album is listed without a cover instead of failing.
  exec("UPDATE albums SET kind = NULL, cover_asset_hash = x'" + hash_of(3).to_hex() + "'");
  exec("INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at) VALUES ('not-an-id', "
       "'photo', 'c.jpg', x'" + hash_of(3).to_hex() + "', 'c.jpg', 1)");
  const auto albums = list();
  ASSERT_EQ(albums.size(), 1u);
  EXPECT_EQ(albums[0].kind, AlbumKind::Manual);
  EXPECT_EQ(albums[0].cover_asset_id, std::nullopt);
  // A broken album id, unlike a broken cover, fails the whole list: there is no way to name the
  // album.
  exec("UPDATE albums SET id = 'broken'");
  auto failed = albums_list(library());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "io error at : albums.id is not a UUID");
  // The id is repaired in the same statement, so the text in sort_order is the only thing left
  // that can make the list fail.
  exec("UPDATE albums SET id = '" + album.to_string() + "', sort_order = 'first'");
  EXPECT_FALSE(albums_list(library()));
}

TEST_F(AlbumListing, PagesFollowMemberOrderAndEndWithAnEmptyPage) {
  const Uuid album = create("A");
  std::vector<std::string> assets;
  for (std::uint8_t i = 1; i <= 5; ++i) assets.push_back(add_asset(hash_of(i), "p.jpg"));
  add(album, assets);
  // The third asset keeps its membership and its key but must be passed over by the pages, as must
  // the member without an asset that is added next.
  exec("UPDATE assets SET deleted_at = 3 WHERE id = '" + assets[2] + "'");
  add_foreign_member(album, 9);
  const AssetsPage first = page(album, 2);
  EXPECT_EQ(ids(first), (std::vector<std::string>{assets[0], assets[1]}));
  ASSERT_TRUE(first.next_cursor);
  // The cursor is a JSON string with the key and the hash of the page's last row. Keys count from
  // a0 and hashes from 1, so the second asset has a1HXn4 and hash_of(2).
  EXPECT_EQ(*first.next_cursor, "\"a1HXn4|" + hash_of(2).to_hex() + "\"");
  const AssetsPage second = page(album, 2, first.next_cursor);
  EXPECT_EQ(ids(second), (std::vector<std::string>{assets[3], assets[4]}));
  // The second page is full and therefore still hands out a cursor, though nothing follows. A
  // reader learns of the end from the empty page, whose cursor is null.
  const AssetsPage last = page(album, 2, second.next_cursor);
  EXPECT_TRUE(last.rows.empty());
  EXPECT_EQ(last.next_cursor, std::nullopt);
  EXPECT_EQ(assets_page_json(last), (Json{{"rows", Json::array()}, {"next_cursor", nullptr}, {"thumbs", Json::object()}}));
  // Pages name only assets here and not in the trash; an unknown album has an empty page.
  EXPECT_TRUE(page(Uuid::new_v4(), 10).rows.empty());
  EXPECT_EQ(meta(Uuid::new_v4()).asset_count, 0);
}

// Equal keys are ordered by hash, and a cursor continues exactly after its member.
TEST_F(AlbumListing, TiesAndEmptyPositionsKeepAnExactOrder) {
  const Uuid album = create("A");
  std::vector<std::string> assets;
  for (std::uint8_t i = 1; i <= 3; ++i) assets.push_back(add_asset(hash_of(i), "p.jpg"));
  add(album, assets);
  // All keys are made equal and the third is then emptied, which gives the order 3, 1, 2: the
  // empty key first, then the tie settled by hash.
  exec("UPDATE album_members SET position = 'a5'");
  exec("UPDATE album_members SET position = '' WHERE asset_hash = x'" + hash_of(3).to_hex() + "'");
  const AssetsPage first = page(album, 1);
  EXPECT_EQ(ids(first), (std::vector<std::string>{assets[2]}));
  // An empty key leaves nothing before the bar, and the cursor must still parse and continue after
  // that member.
  EXPECT_EQ(*first.next_cursor, "\"|" + hash_of(3).to_hex() + "\"");
  const AssetsPage second = page(album, 1, first.next_cursor);
  // The next cursor has the key a5 and the hash of asset 1. Continuing by key alone would skip
  // asset 2, which has the same key.
  EXPECT_EQ(ids(second), (std::vector<std::string>{assets[0]}));
  EXPECT_EQ(ids(page(album, 5, second.next_cursor)), (std::vector<std::string>{assets[1]}));
}

TEST_F(AlbumListing, CursorsThatDoNotParse) {
  // A JSON string without a bar is malformed, while text that is not JSON gives the parser's own
  // error with its place. Space around the string is accepted, and a JSON value of another type is
  // refused.
  EXPECT_EQ(album_page_cursor_parse("\"a0\"").error(), "io error at : malformed album page cursor");
  const std::string unquoted = album_page_cursor_parse("a0|ff").error();
  EXPECT_NE(unquoted.find("line 1, column 1"), std::string::npos) << unquoted;
  EXPECT_TRUE(album_page_cursor_parse(" \"a0|ff\" \n"));
  EXPECT_FALSE(album_page_cursor_parse("5"));
}

}  // namespace
}  // namespace quillory
