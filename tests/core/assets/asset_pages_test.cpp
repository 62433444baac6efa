#include "core/assets/asset_pages.h"

#include <gtest/gtest.h>

#include "core/base/json_io.h"
#include "core/assets/asset_mutations.h"
#include "tests/core/assets/read_fixture.h"

namespace quillory {
namespace {

using testing::AssetSpec;

class AssetPages : public testing::ReadLibraryTest {
 protected:
  std::string with_id(const std::string& id, std::optional<std::int64_t> capture, std::int64_t imported = 1) {
    AssetSpec spec;
    spec.id = id;
    spec.capture_time = capture;
    spec.imported_at = imported;
    return insert(spec);
  }
  std::vector<std::string> ids_of(const AssetsPage& page) {
    std::vector<std::string> ids;
    for (const AssetRow& row : page.rows) ids.push_back(row.id.to_string());
    return ids;
  }
};

constexpr std::string_view kA = "00000000-0000-4000-8000-00000000000a";
constexpr std::string_view kB = "00000000-0000-4000-8000-00000000000b";
constexpr std::string_view kC = "00000000-0000-4000-8000-00000000000c";
constexpr std::string_view kD = "00000000-0000-4000-8000-00000000000d";
constexpr std::string_view kE = "00000000-0000-4000-8000-00000000000e";

TEST_F(AssetPages, DatedRowsComeNewestFirstThenTheUndatedByIdAcrossPageBoundaries) {
  with_id(std::string(kE), std::nullopt);
  with_id(std::string(kB), 300);
  with_id(std::string(kD), std::nullopt);
  with_id(std::string(kA), 300);  // a tie with kB, ordered by id
  with_id(std::string(kC), 100);

  auto first = assets_page_load(library(), PageRequest{std::nullopt, 2});
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_EQ(ids_of(*first), (std::vector<std::string>{std::string(kA), std::string(kB)}));
  EXPECT_EQ(first->next_cursor, "300|" + std::string(kB));
  auto second = assets_page_load(library(), PageRequest{first->next_cursor, 2});
  ASSERT_TRUE(second);
  EXPECT_EQ(ids_of(*second), (std::vector<std::string>{std::string(kC), std::string(kD)}));
  EXPECT_EQ(second->next_cursor, "|" + std::string(kD));
  auto third = assets_page_load(library(), PageRequest{second->next_cursor, 2});
  ASSERT_TRUE(third);
  EXPECT_EQ(ids_of(*third), (std::vector<std::string>{std::string(kE)}));
  EXPECT_EQ(third->next_cursor, std::nullopt);
}

TEST_F(AssetPages, LimitsAreHeldToOneToAThousandAndAFullLastPageLeadsToAnEmptyOne) {
  dated(1);
  auto one = assets_page_load(library(), PageRequest{std::nullopt, 0});
  ASSERT_TRUE(one);
  ASSERT_EQ(one->rows.size(), 1u);
  ASSERT_TRUE(one->next_cursor);
  auto empty = assets_page_load(library(), PageRequest{one->next_cursor, 0});
  ASSERT_TRUE(empty);
  EXPECT_EQ(json_write_compact(assets_page_json(*empty)), R"({"rows":[],"next_cursor":null,"thumbs":{}})");

  exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "
       "INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at, capture_time) "
       "SELECT printf('00000000-0000-4000-8000-%012d', i), 'photo', 'p' || i, randomblob(32), 'f', 1, i FROM n");
  for (const auto& [asked, got] : std::vector<std::pair<std::optional<std::uint64_t>, std::size_t>>{
           {std::nullopt, 200}, {1000, 1000}, {5000, 1000}}) {
    auto page = assets_page_load(library(), PageRequest{std::nullopt, asked});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->rows.size(), got);
  }
}

// The grid's page is written as text without its tree; both must read the same to the page.
TEST(AssetPageText, IsTheCompactTextOfThePageTree) {
  AssetsPage full;
  AssetRow bare;
  bare.id = *Uuid::parse(kA);
  AssetRow rich;
  rich.id = *Uuid::parse(kB);
  rich.kind = AssetKind::LivePhoto;
  rich.width = 4032;
  rich.height = 3024;
  rich.duration_ms = 1500;
  rich.capture_time = -86'400'000;
  rich.orientation = 6;
  rich.favorite = true;
  rich.rating = 5;
  rich.has_edits = true;
  rich.missing = true;
  full.rows = {bare, rich};
  full.next_cursor = "1700000000000|" + std::string(kB);
  full.thumbs[rich.id] = {ThumbRecord{256, "/lib/.quillory/thumbnails/b \"quoted\"\n-256.webp", 256, 192},
                          ThumbRecord{512, "/lib/caf\xc3\xa9/\xff-512.webp", 512, 384}};
  for (const AssetsPage& page : {AssetsPage{}, full}) {
    EXPECT_EQ(assets_page_json_text(page), json_write_compact(assets_page_json(page)));
  }
}

TEST_F(AssetPages, TheTrashHoldsTrashedAssetsOnlyUntilTheyAreRestored) {
  const std::string live = dated(1);
  const std::string trashed = dated(2);
  ASSERT_TRUE(assets_soft_delete(library(), std::vector<Uuid>{uuid(trashed)}));
  auto all = assets_page_load(library(), PageRequest{});
  auto recents = recents_page_load(library(), PageRequest{});
  auto trash = trash_page_load(library(), PageRequest{});
  ASSERT_TRUE(all && recents && trash);
  EXPECT_EQ(ids_of(*all), std::vector<std::string>{live});
  EXPECT_EQ(ids_of(recents->page), std::vector<std::string>{live});
  EXPECT_EQ(ids_of(trash->page), std::vector<std::string>{trashed});
  EXPECT_EQ(json_write_compact(trash_page_json(*trash)),
            R"({"rows":[)" + json_write_compact(asset_row_json(trash->page.rows[0])) +
                R"(],"next_cursor":null,"thumbs":{},"deleted_at_unix_ms":{")" + trashed + R"(":)" +
                std::to_string(kStart) + "}}");

  ASSERT_TRUE(assets_restore(library(), std::vector<Uuid>{uuid(trashed)}));
  trash = trash_page_load(library(), PageRequest{});
  ASSERT_TRUE(trash);
  EXPECT_TRUE(trash->page.rows.empty());
  EXPECT_EQ(json_write_compact(trash_page_json(*trash)),
            R"({"rows":[],"next_cursor":null,"thumbs":{},"deleted_at_unix_ms":{}})");
}

TEST_F(AssetPages, RecentsFollowImportTimeAndCursorsNeedNoRowBehindThem) {
  with_id(std::string(kA), 5, 10);
  with_id(std::string(kC), 5, 20);
  with_id(std::string(kB), 5, 20);
  add_thumb(std::string(kB), 512);
  auto first = recents_page_load(library(), PageRequest{std::nullopt, 2});
  ASSERT_TRUE(first);
  EXPECT_EQ(ids_of(first->page), (std::vector<std::string>{std::string(kB), std::string(kC)}));
  EXPECT_EQ(first->page.next_cursor, "20|" + std::string(kC));
  EXPECT_EQ(first->page.thumbs.size(), 1u);
  const std::string gone = Uuid::new_v4().to_string();
  auto after_gone = recents_page_load(library(), PageRequest{"15|" + gone, 2});
  ASSERT_TRUE(after_gone);
  EXPECT_EQ(ids_of(after_gone->page), std::vector<std::string>{std::string(kA)});
  // A time cursor read as an import time.
  auto from_time_cursor = recents_page_load(library(), PageRequest{"|" + gone, 2});
  ASSERT_FALSE(from_time_cursor);
  EXPECT_EQ(from_time_cursor.error().message(), "io error at : recents cursor imported_at is not an integer");
}

TEST_F(AssetPages, AnEmptyCursorTextIsMalformedNotAFirstPage) {
  EXPECT_EQ(assets_page_load(library(), PageRequest{"", std::nullopt}).error().message(),
            "io error at : malformed page cursor");
  EXPECT_EQ(recents_page_load(library(), PageRequest{"", std::nullopt}).error().message(),
            "io error at : malformed recents page cursor");
  EXPECT_EQ(trash_page_load(library(), PageRequest{"", std::nullopt}).error().message(),
            "io error at : malformed deleted page cursor");
}

}  // namespace
}  // namespace quillory
