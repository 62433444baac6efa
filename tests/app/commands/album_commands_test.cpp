// The album commands as the pages call them, over the page's WebSocket, on a created library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/library/library.h"
#include "tests/app/commands/catalogue_rows.h"
#include "tests/app/commands/wire_program.h"
#include "tests/app/opening/library_fixture.h"

namespace quillory {
namespace {

class AlbumCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(program.ok("library_create", R"({"path":null})"_json)["kind"], "ready");
    for (int i = 1; i <= 3; ++i) assets.push_back(add_asset(i));
  }
  // An asset row as an import would leave it; the hash is the seed repeated.
  std::string add_asset(int seed) {
    const std::string id = Uuid::new_v4().to_string();
    const std::string hash = testing::seeded_hash_hex(seed);
    sql("INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at) VALUES ('" + id +
        "', 'photo', 'p" + std::to_string(seed) + ".jpg', x'" + hash + "', 'p.jpg', 1)");
    return id;
  }
  std::vector<std::string> sql(const std::string& statement) { return testing::catalogue_rows(*program.state, statement); }
  std::vector<std::string> members(const std::string& album) {
    return sql("SELECT a.id FROM album_members m JOIN assets a ON a.original_hash = m.asset_hash WHERE m.album_id = '" +
               album + "' AND m.present = 1 ORDER BY m.position, m.asset_hash");
  }
  std::string create(const std::string& name) {
    return program.ok("albums_create_manual", Json{{"name", name}})["id"].get<std::string>();
  }

  testing::TestComputer computer;
  testing::WireProgram program{computer.state()};
  std::vector<std::string> assets;
};

TEST(AlbumCommandsWithoutALibrary, AnswerThatNoneIsOpen) {
  testing::TestComputer computer;
  testing::WireProgram program(computer.state());
  const std::string id = Uuid::new_v4().to_string();
  EXPECT_EQ(program.error("albums_create_manual", R"({"name":"A"})"_json), "no library is currently open");
  EXPECT_EQ(program.error("albums_add_assets", Json{{"albumId", id}, {"assetIds", Json::array()}}),
            "no library is currently open");
  EXPECT_EQ(program.error("albums_set_cover", Json{{"albumId", id}, {"assetId", id}}), "no library is currently open");
}

TEST_F(AlbumCommands, CreateRenameReorderAndDelete) {
  const Json created = program.ok("albums_create_manual", R"({"name":"Trip"})"_json);
  const std::string id = created["id"].get<std::string>();
  EXPECT_EQ(created, (Json{{"id", id}, {"name", "Trip"}, {"kind", "manual"}, {"cover_asset_id", nullptr},
                           {"sort_order", 0}, {"created_at_unix_ms", created["created_at_unix_ms"]},
                           {"rule_json", nullptr}, {"asset_count", 0}}));
  EXPECT_GT(created["created_at_unix_ms"].get<std::int64_t>(), 1'700'000'000'000);
  // Names are stored as sent, an empty one included.
  EXPECT_EQ(program.ok("albums_create_manual", R"({"name":""})"_json)["sort_order"], 1);
  // A NUL would cut the name short where it is read: refused, and nothing is stored or journaled.
  const auto before = sql("SELECT COUNT(*) FROM albums UNION ALL SELECT COUNT(*) FROM sync_outbox");
  const Json nul_name = {{"name", std::string("a\0b", 3)}};
  const std::pair<const char*, Json> nul_calls[] = {{"albums_create_manual", nul_name},
                                                    {"albums_rename", Json{{"id", id}, {"name", nul_name["name"]}}}};
  for (const auto& [command, args] : nul_calls) {
    const std::string refused = program.error(command, args);
    EXPECT_NE(refused.find("the value of `album_name` holds a NUL character"), std::string::npos) << command << ": " << refused;
  }
  EXPECT_EQ(sql("SELECT COUNT(*) FROM albums UNION ALL SELECT COUNT(*) FROM sync_outbox"), before);

  // Any usual UUID form names the album.
  std::string braced = "{" + id + "}";
  for (char& c : braced) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(program.ok("albums_rename", Json{{"id", braced}, {"name", "Trip 2026"}}), Json(nullptr));
  EXPECT_EQ(program.ok("albums_set_sort_order", Json{{"id", id}, {"sortOrder", -5}}), Json(nullptr));
  EXPECT_EQ(sql("SELECT name || ' ' || sort_order FROM albums WHERE id = '" + id + "'"),
            (std::vector<std::string>{"Trip 2026 -5"}));
  EXPECT_EQ(program.ok("albums_delete", Json{{"id", id}}), Json(nullptr));
  EXPECT_EQ(sql("SELECT deleted FROM albums WHERE id = '" + id + "'"), (std::vector<std::string>{"1"}));

  // An unknown or deleted album is no error and journals nothing.
  const auto journaled = sql("SELECT COUNT(*) FROM sync_outbox");
  EXPECT_EQ(program.ok("albums_rename", Json{{"id", id}, {"name", "x"}}), Json(nullptr));
  EXPECT_EQ(program.ok("albums_delete", Json{{"id", Uuid::new_v4().to_string()}}), Json(nullptr));
  EXPECT_EQ(sql("SELECT COUNT(*) FROM sync_outbox"), journaled);

  EXPECT_EQ(program.error("albums_rename", R"({"id":"trip","name":"x"})"_json).rfind("invalid uuid: ", 0), 0u);
  EXPECT_EQ(program.error("albums_set_sort_order", Json{{"id", id}, {"sortOrder", 1.5}}),
            "invalid argument `sortOrder` of command `albums_set_sort_order`: expected an integer from "
            "-9223372036854775808 to 9223372036854775807, found the number 1.5");
  EXPECT_EQ(program.error("albums_create_manual", Json::object()),
            "invalid argument `name` of command `albums_create_manual`: command `albums_create_manual` is missing the "
            "required key `name`");
}

TEST_F(AlbumCommands, MembersAreAddedMovedCoveredAndRemoved) {
  const std::string album = create("A");
  const std::string other = create("B");
  EXPECT_EQ(program.ok("albums_add_assets", Json{{"albumId", album}, {"assetIds", {assets[0], assets[1], assets[0]}}}),
            2);
  EXPECT_EQ(program.ok("albums_add_assets", Json{{"albumId", other}, {"assetIds", {assets[2]}}}), 1);
  EXPECT_EQ(members(album), (std::vector<std::string>{assets[0], assets[1]}));

  EXPECT_EQ(program.ok("albums_set_position", Json{{"albumId", album}, {"assetId", assets[1]}, {"position", 0}}),
            Json(nullptr));
  EXPECT_EQ(members(album), (std::vector<std::string>{assets[1], assets[0]}));
  EXPECT_EQ(program.ok("albums_set_cover", Json{{"albumId", album}, {"assetId", assets[0]}}), Json(nullptr));
  EXPECT_EQ(sql("SELECT a.id FROM albums al JOIN assets a ON a.original_hash = al.cover_asset_hash WHERE al.id = '" +
                album + "'"),
            (std::vector<std::string>{assets[0]}));

  // A member of another album is not one of this album's.
  const std::string not_member = "asset " + assets[2] + " is not a member of album " + album;
  EXPECT_EQ(program.error("albums_set_position", Json{{"albumId", album}, {"assetId", assets[2]}, {"position", 0}}),
            not_member);
  EXPECT_EQ(program.error("albums_set_cover", Json{{"albumId", album}, {"assetId", assets[2]}}), not_member);

  // One malformed id fails the whole list before anything changes.
  const std::string malformed =
      program.error("albums_add_assets", Json{{"albumId", album}, {"assetIds", {assets[2], "not-a-uuid"}}});
  EXPECT_EQ(malformed.rfind("invalid uuid: ", 0), 0u) << malformed;
  EXPECT_NE(malformed.find("not-a-uuid"), std::string::npos) << malformed;
  EXPECT_EQ(program.error("albums_remove_assets", Json{{"albumId", "x"}, {"assetIds", Json::array()}}).rfind(
                "invalid uuid: ", 0),
            0u);
  EXPECT_EQ(members(album).size(), 2u);

  EXPECT_EQ(program.ok("albums_remove_assets", Json{{"albumId", album}, {"assetIds", {assets[1], assets[2]}}}), 1);
  EXPECT_EQ(members(album), (std::vector<std::string>{assets[0]}));
  EXPECT_EQ(program.ok("albums_delete", Json{{"id", album}}), Json(nullptr));
  EXPECT_EQ(program.ok("albums_add_assets", Json{{"albumId", album}, {"assetIds", {assets[1]}}}), 0);
  EXPECT_TRUE(members(album).empty());
}

TEST_F(AlbumCommands, ListDetailsAndPages) {
  const std::string album = create("A");
  const std::string deleted = create("gone");
  program.ok("albums_delete", Json{{"id", deleted}});
  program.ok("albums_add_assets", Json{{"albumId", album}, {"assetIds", {assets[0], assets[1], assets[2]}}});
  program.ok("albums_set_cover", Json{{"albumId", album}, {"assetId", assets[2]}});

  const Json list = program.ok("albums_list");
  ASSERT_EQ(list.size(), 1u) << list;
  EXPECT_EQ(list[0]["id"], album);
  EXPECT_EQ(list[0]["asset_count"], 3);
  EXPECT_EQ(list[0]["cover_asset_id"], assets[2]);
  EXPECT_EQ(program.ok("albums_meta", Json{{"id", album}}),
            (Json{{"id", album}, {"asset_count", 3}, {"cover_asset_id", assets[2]}}));

  const Json first = program.ok("albums_assets_page", Json{{"albumId", album}, {"limit", 2}});
  ASSERT_EQ(first["rows"].size(), 2u) << first;
  EXPECT_EQ(first["rows"][0]["id"], assets[0]);
  EXPECT_EQ(first["rows"][0]["kind"], "photo");
  EXPECT_EQ(first["thumbs"], Json::object());
  ASSERT_TRUE(first["next_cursor"].is_string()) << first;
  const Json rest =
      program.ok("albums_assets_page", Json{{"albumId", album}, {"cursor", first["next_cursor"]}, {"limit", nullptr}});
  ASSERT_EQ(rest["rows"].size(), 1u) << rest;
  EXPECT_EQ(rest["rows"][0]["id"], assets[2]);
  EXPECT_EQ(rest["next_cursor"], nullptr);
  EXPECT_EQ(program.ok("albums_assets_page", Json{{"albumId", album}, {"limit", 0}})["rows"].size(), 1u);
  EXPECT_EQ(program.ok("albums_assets_page", Json{{"albumId", album}, {"limit", 5000}})["rows"].size(), 3u);

  // Any id gets an answer; a cursor must be the JSON string the page handed out.
  const std::string unknown = Uuid::new_v4().to_string();
  EXPECT_EQ(program.ok("albums_meta", Json{{"id", unknown}}),
            (Json{{"id", unknown}, {"asset_count", 0}, {"cover_asset_id", nullptr}}));
  EXPECT_EQ(program.ok("albums_assets_page", Json{{"albumId", unknown}}),
            (Json{{"rows", Json::array()}, {"next_cursor", nullptr}, {"thumbs", Json::object()}}));
  EXPECT_EQ(program.error("albums_assets_page", Json{{"albumId", album}, {"cursor", "\"a0\""}}),
            "io error at : malformed album page cursor");
  const std::string unquoted = program.error("albums_assets_page", Json{{"albumId", album}, {"cursor", "a0|ff"}});
  EXPECT_NE(unquoted.find("line 1, column 1"), std::string::npos) << unquoted;
  EXPECT_EQ(program.error("albums_meta", R"({"id":"A"})"_json).rfind("invalid uuid: ", 0), 0u);
}

TEST_F(AlbumCommands, SmartAlbumsStoreTheCanonicalRuleAndAnswerPagesAndCounts) {
  sql("UPDATE assets SET favorite = 1, capture_time = 10 WHERE id = '" + assets[1] + "'");
  sql("UPDATE assets SET favorite = 1 WHERE id = '" + assets[2] + "'");
  const Json rule =
      R"({"root":{"children":[{"op":"is","field":"favorite","kind":"predicate"}],"op":"and","kind":"group"},"version":1})"_json;
  const Json created = program.ok("albums_create_smart", Json{{"name", "Best"}, {"rule", rule}});
  EXPECT_EQ(created["kind"], "smart");
  EXPECT_EQ(created["rule_json"],
            R"({"version":1,"root":{"kind":"group","op":"and","children":[{"kind":"predicate","field":"favorite","op":"is"}]}})");

  const Json first = program.ok("albums_smart_page", Json{{"rule", rule}, {"limit", 1}});
  ASSERT_EQ(first["rows"].size(), 1u) << first;
  EXPECT_EQ(first["rows"][0]["id"], assets[1]);  // dated before undated
  const Json rest = program.ok("albums_smart_page", Json{{"rule", rule}, {"cursor", first["next_cursor"]}});
  ASSERT_EQ(rest["rows"].size(), 1u) << rest;
  EXPECT_EQ(rest["rows"][0]["id"], assets[2]);
  EXPECT_EQ(rest["next_cursor"], nullptr);
  EXPECT_EQ(rest["thumbs"], Json::object());
  EXPECT_EQ(program.ok("albums_smart_count", Json{{"rule", rule}}), 2);

  // The rule is read before the body runs; compiling and cursors fail with their own texts.
  EXPECT_EQ(program.error("albums_smart_count", Json{{"rule", {{"root", rule["root"]}}}}),
            "invalid argument `rule` of command `albums_smart_count`: missing field `version`");
  const Json empty = R"({"version":1,"root":{"kind":"group","op":"or","children":[]}})"_json;
  EXPECT_EQ(program.error("albums_smart_count", Json{{"rule", empty}}),
            "rule compile failed: empty group not allowed in smart rule");
  EXPECT_EQ(program.error("albums_smart_page", Json{{"rule", rule}, {"cursor", "x"}}).rfind("library error: ", 0), 0u);
  Json deep = R"({"kind":"predicate","field":"favorite","op":"is"})"_json;
  for (int i = 0; i < 40; ++i) deep = Json{{"kind", "group"}, {"op", "and"}, {"children", Json::array({deep})}};
  EXPECT_NE(program.error("albums_create_smart", Json{{"name", "Deep"}, {"rule", {{"version", 1}, {"root", deep}}}})
                .find("deeper than 32 levels"),
            std::string::npos);
}

TEST(SmartAlbumCommandsWithoutALibrary, ReadTheRuleFirstThenAnswerThatNoneIsOpen) {
  testing::TestComputer computer;
  testing::WireProgram program(computer.state());
  const Json empty = R"({"version":1,"root":{"kind":"group","op":"or","children":[]}})"_json;
  EXPECT_EQ(program.error("albums_smart_page", Json{{"rule", empty}}), "no library is currently open");
  EXPECT_NE(program.error("albums_smart_count", Json{{"rule", {{"version", 1}}}}).find("missing field `root`"),
            std::string::npos);
}

}  // namespace
}  // namespace quillory
