// The browsing commands and the library settings as the pages call them, over the page's
// WebSocket, on a created library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/library/library.h"
#include "tests/app/commands/wire_program.h"
#include "tests/app/opening/library_fixture.h"

namespace quillory {
namespace {

constexpr std::string_view kIdPrefix = "00000000-0000-4000-8000-0000000000";

class BrowseCommands : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(program.ok("library_create", R"({"path":null})"_json)["kind"], "ready"); }

  // An asset row as an import would leave it: id and hash from the seed, times as given.
  std::string add_asset(int seed, const std::string& capture, const std::string& deleted = "NULL",
                        const std::string& size = "100") {
    char tail[3];
    std::snprintf(tail, sizeof tail, "%02d", seed);
    const std::string id = std::string(kIdPrefix) + tail;
    std::string hash;
    for (int i = 0; i < 32; ++i) hash += tail;
    sql("INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at, capture_time, "
        "deleted_at, size_bytes) VALUES ('" + id + "', 'photo', 'p" + tail + ".jpg', x'" + hash + "', 'p.jpg', " +
        std::to_string(seed) + ", " + capture + ", " + deleted + ", " + size + ")");
    return id;
  }
  void sql(const std::string& statement) {
    auto connection = program.state->current_library()->pool.acquire().value();
    ASSERT_TRUE(connection->execute(statement)) << statement;
  }
  std::vector<std::string> ids(const Json& rows) {
    std::vector<std::string> out;
    for (const Json& row : rows) out.push_back(row["id"].get<std::string>());
    return out;
  }

  testing::TestComputer computer;
  testing::WireProgram program{computer.state()};
};

TEST(BrowseCommandsWithoutALibrary, AnswerThatNoneIsOpen) {
  testing::TestComputer computer;
  testing::WireProgram program(computer.state());
  const std::string none = "no library is currently open";
  EXPECT_EQ(program.error("library_stats"), none);
  EXPECT_EQ(program.error("library_assets_page"), none);
  EXPECT_EQ(program.error("library_assets_buckets", R"({"granularity":"day","viewerOffsetMinutes":0})"_json), none);
  EXPECT_EQ(program.error("library_asset_view", Json{{"id", Uuid::new_v4().to_string()}}), none);
  EXPECT_EQ(program.error("library_settings_set", R"({"key":"k","value":1})"_json), none);
  EXPECT_EQ(program.error("albums_geo_points"), none);
}

TEST_F(BrowseCommands, PagesWalkTheGridRecentsAndTrashByTheirCursors) {
  const std::string a = add_asset(1, "3000");
  const std::string b = add_asset(2, "2000");
  const std::string c = add_asset(3, "NULL");
  const std::string trashed = add_asset(4, "1000", "500");
  const Json first = program.ok("library_assets_page", R"({"limit":2})"_json);
  EXPECT_EQ(ids(first["rows"]), (std::vector<std::string>{a, b}));
  EXPECT_EQ(first["next_cursor"], "2000|" + b);
  EXPECT_EQ(first["thumbs"], Json::object());
  const Json second = program.ok("library_assets_page", Json{{"cursor", first["next_cursor"]}, {"limit", 2}});
  EXPECT_EQ(ids(second["rows"]), std::vector<std::string>{c});
  EXPECT_EQ(second["next_cursor"], nullptr);
  EXPECT_EQ(program.ok("library_assets_page", R"({"cursor":null})"_json)["rows"].size(), 3u);

  const Json recents = program.ok("library_assets_page_recents", R"({"limit":1})"_json);
  EXPECT_EQ(ids(recents["rows"]), std::vector<std::string>{c});
  EXPECT_EQ(recents["imported_at_unix_ms"], (Json{{c, 3}}));
  const Json trash = program.ok("library_assets_page_deleted");
  EXPECT_EQ(ids(trash["rows"]), std::vector<std::string>{trashed});
  EXPECT_EQ(trash["deleted_at_unix_ms"], (Json{{trashed, 500}}));

  EXPECT_EQ(program.error("library_assets_page", R"({"cursor":""})"_json), "io error at : malformed page cursor");
  EXPECT_EQ(program.error("library_assets_page_recents", Json{{"cursor", "|" + a}}),
            "io error at : recents cursor imported_at is not an integer");
  EXPECT_EQ(program.error("library_assets_page", R"({"limit":-1})"_json).rfind("invalid arg", 0), 0u);
}

TEST_F(BrowseCommands, BucketsTheirContentsAndMemoriesFollowTheViewersDate) {
  const std::string late = add_asset(1, "1704065400000");  // 2023-12-31 23:30 UTC
  const std::string undated = add_asset(2, "NULL");
  sql("INSERT INTO thumbs (asset_id, size, path, width, height, generated_at) VALUES ('" + late +
      "', 512, '.quillory/thumbnails/x.webp', 512, 384, 1)");
  const Json east = program.ok("library_assets_buckets", R"({"granularity":"year","viewerOffsetMinutes":60})"_json);
  ASSERT_EQ(east["buckets"].size(), 2u);
  EXPECT_EQ(east["buckets"][0], (Json{{"key", "2024"}, {"count", 1}, {"sample_asset_ids", {late}}}));
  EXPECT_EQ(east["buckets"][1]["key"], "");
  EXPECT_EQ(east["thumbs"][late][0]["size"], 512);
  EXPECT_EQ(program.ok("library_assets_in_bucket",
                       R"({"granularity":"year","bucketKey":"2023","viewerOffsetMinutes":0})"_json),
            Json::array({late}));
  EXPECT_EQ(program.ok("library_assets_in_bucket",
                       R"({"granularity":"day","bucketKey":"","viewerOffsetMinutes":0})"_json),
            Json::array({undated}));
  EXPECT_EQ(program.error("library_assets_buckets", R"({"granularity":"week","viewerOffsetMinutes":0})"_json)
                .rfind("invalid arg", 0),
            0u);

  const Json memories = program.ok("library_assets_on_this_day",
                                   R"({"viewerOffsetMinutes":60,"month":1,"day":1,"beforeYear":2025})"_json);
  EXPECT_EQ(ids(memories["rows"]), std::vector<std::string>{late});
  EXPECT_EQ(memories["capture_year_by_id"], (Json{{late, 2024}}));
  EXPECT_EQ(program.error("library_assets_on_this_day",
                          R"({"viewerOffsetMinutes":0,"month":13,"day":0,"beforeYear":2025})"_json),
            "io error at : month must be 1..=12, got 13");
}

TEST_F(BrowseCommands, BucketsCarryTheSamplesOfTheNamedBucketsOnly) {
  const std::string may = add_asset(1, "1715000000000");   // 2024-05-06
  const std::string june = add_asset(2, "1718000000000");  // 2024-06-10
  for (const std::string& id : {may, june}) {
    sql("INSERT INTO thumbs (asset_id, size, path, width, height, generated_at) VALUES ('" + id +
        "', 512, '.quillory/thumbnails/" + id + ".webp', 512, 384, 1)");
  }
  const Json all = program.ok("library_assets_buckets", R"({"granularity":"month","viewerOffsetMinutes":0})"_json);
  const Json some = program.ok("library_assets_buckets",
                               R"({"granularity":"month","viewerOffsetMinutes":0,"sampleKeys":["2024-05","1999-01"]})"_json);
  ASSERT_EQ(some["buckets"].size(), 2u);
  EXPECT_EQ(some["buckets"][0], (Json{{"key", "2024-06"}, {"count", 1}, {"sample_asset_ids", Json::array()}}));
  EXPECT_EQ(some["buckets"][1], all["buckets"][1]);
  EXPECT_EQ(some["thumbs"], (Json{{may, all["thumbs"][may]}}));
  const Json none = program.ok("library_assets_buckets",
                               R"({"granularity":"month","viewerOffsetMinutes":0,"sampleKeys":[]})"_json);
  EXPECT_EQ(none["buckets"][1]["count"], 1);
  EXPECT_EQ(none["thumbs"], Json::object());
  EXPECT_EQ(program.error("library_assets_buckets", Json{{"granularity", "month"}, {"viewerOffsetMinutes", 0},
                                                         {"sampleKeys", std::vector<std::string>(501, "2024-05")}}),
            "too many bucket keys: 501 exceeds the limit of 500");
}

TEST_F(BrowseCommands, DetailsThumbnailsAndLocatedAssets) {
  const std::string a = add_asset(1, "5");
  sql("UPDATE assets SET latitude = 1.5, longitude = 2.5 WHERE id = '" + a + "'");
  const std::string upper = a;
  std::string shouted;
  for (char ch : upper) shouted += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const Json view = program.ok("library_asset_view", Json{{"id", "{" + shouted + "}"}});
  EXPECT_EQ(view["id"], a);
  EXPECT_EQ(view["capture_time_unix_ms"], 5);
  EXPECT_EQ(view["exif"], Json::object());
  EXPECT_EQ(program.ok("library_asset_view", Json{{"id", Uuid::new_v4().to_string()}}), nullptr);

  EXPECT_EQ(program.ok("library_asset_thumbs", R"({"assetIds":[]})"_json), Json::object());
  EXPECT_EQ(program.error("library_asset_thumbs", Json{{"assetIds", Json::array({a, "nope"})}}).rfind("invalid uuid: ", 0),
            0u);
  EXPECT_EQ(program.error("library_asset_thumbs", Json{{"assetIds", std::vector<std::string>(1001, "x")}}),
            "too many asset ids: 1001 exceeds the limit of 1000");
  EXPECT_EQ(program.ok("library_asset_thumbs", Json{{"assetIds", std::vector<std::string>(1000, a)}}), Json::object());

  EXPECT_EQ(program.ok("albums_geo_points"), (Json::array({Json{{"asset_id", a}, {"latitude", 1.5}, {"longitude", 2.5}}})));
}

TEST_F(BrowseCommands, StatisticsAndSettingsFollowTheCatalogue) {
  const Json empty = program.ok("library_stats");
  EXPECT_EQ(empty["asset_count"], 0);
  EXPECT_EQ(empty["total_size_bytes"], 0);
  add_asset(1, "5", "NULL", "100");
  add_asset(2, "6", "NULL", "NULL");
  add_asset(3, "7", "9", "1000");
  const Json stats = program.ok("library_stats");
  EXPECT_EQ(stats["asset_count"], 2);
  EXPECT_EQ(stats["total_size_bytes"], 100);
  EXPECT_EQ(stats["schema_version"], 3);

  const Json value = R"({"columns":[4,6],"dense":true})"_json;
  EXPECT_EQ(program.ok("library_settings_set", Json{{"key", "grid"}, {"value", value}}), nullptr);
  EXPECT_EQ(program.ok("library_settings_get", R"({"key":"grid"})"_json), value);
  EXPECT_EQ(program.ok("library_settings_set", R"({"key":"grid","value":7})"_json), nullptr);
  EXPECT_EQ(program.ok("library_settings_get", R"({"key":"grid"})"_json), 7);
  EXPECT_EQ(program.ok("library_settings_set", R"({"key":"grid","value":null})"_json), nullptr);
  EXPECT_EQ(program.ok("library_settings_get", R"({"key":"grid"})"_json), nullptr);
  EXPECT_EQ(program.error("library_settings_set", R"({"value":1})"_json).rfind("invalid arg", 0), 0u);
}

}  // namespace
}  // namespace quillory
