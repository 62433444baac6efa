// Favourite, trash, restore and purge as the pages call them, over the page's WebSocket, on a
// created library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/library/library.h"
#include "tests/app/commands/catalogue_rows.h"
#include "tests/app/commands/wire_program.h"
#include "tests/app/opening/library_fixture.h"

namespace quillory {
namespace {

class AssetMutationCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(program.ok("library_create", R"({"path":null})"_json)["kind"], "ready");
    root = program.state->current_library()->root;
  }
  // An asset whose original exists under the root; the hash is the seed repeated.
  std::string add_asset(int seed) {
    const std::string id = Uuid::new_v4().to_string();
    const std::string hash = testing::seeded_hash_hex(seed);
    const std::string path = "p" + std::to_string(seed) + ".jpg";
    std::ofstream(root / path) << "jpeg";
    sql("INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at) VALUES ('" + id +
        "', 'photo', '" + path + "', x'" + hash + "', '" + path + "', 1)");
    return id;
  }
  std::vector<std::string> sql(const std::string& statement) { return testing::catalogue_rows(*program.state, statement); }
  std::vector<std::string> journaled_fields() {
    return sql("SELECT json_extract(op_json, '$.field') FROM sync_outbox ORDER BY id");
  }

  testing::TestComputer computer;
  testing::WireProgram program{computer.state()};
  std::filesystem::path root;
};

TEST(AssetMutationCommandsWithoutALibrary, AnswerThatNoneIsOpen) {
  testing::TestComputer computer;
  testing::WireProgram program(computer.state());
  const std::string none = "no library is currently open";
  const Json ids{{"ids", Json::array()}};
  EXPECT_EQ(program.error("library_asset_set_favorite", Json{{"id", Uuid::new_v4().to_string()}, {"favorite", true}}),
            none);
  EXPECT_EQ(program.error("library_asset_soft_delete", ids), none);
  EXPECT_EQ(program.error("library_asset_restore", ids), none);
  EXPECT_EQ(program.error("library_asset_purge", ids), none);
}

// An id that names no asset, alone or among others, fails the call with the asset's plain
// reason; nothing of the call is changed or journaled.
TEST_F(AssetMutationCommands, AnIdThatNamesNoAssetIsRefusedAndNothingChanges) {
  const std::string a = add_asset(1);
  const std::string unknown = Uuid::new_v4().to_string();
  const std::string reason = "asset " + unknown + " not found";
  EXPECT_EQ(program.error("library_asset_set_favorite", Json{{"id", unknown}, {"favorite", true}}), reason);
  EXPECT_EQ(program.error("library_asset_soft_delete", Json{{"ids", {a, unknown}}}), reason);
  EXPECT_EQ(program.error("library_asset_restore", Json{{"ids", {unknown}}}), reason);
  EXPECT_EQ(sql("SELECT ifnull(deleted_at, 'live') FROM assets"), std::vector<std::string>{"live"});
  EXPECT_EQ(journaled_fields(), std::vector<std::string>{});
}

TEST_F(AssetMutationCommands, FavouriteTrashAndRestoreWriteRowsThroughTheLog) {
  const std::string a = add_asset(1);
  const std::string b = add_asset(2);
  EXPECT_EQ(program.ok("library_asset_set_favorite", Json{{"id", a}, {"favorite", true}}), Json(nullptr));
  EXPECT_EQ(sql("SELECT favorite FROM assets WHERE id = '" + a + "'"), std::vector<std::string>{"1"});

  EXPECT_EQ(program.ok("library_asset_soft_delete", Json{{"ids", {a, b}}}), Json(nullptr));
  const auto times = sql("SELECT deleted_at FROM assets ORDER BY id");
  ASSERT_EQ(times.size(), 2u);
  EXPECT_FALSE(times[0].empty());
  EXPECT_EQ(times[0], times[1]) << "one call, one trash time";
  EXPECT_EQ(program.ok("library_assets_page_deleted")["rows"].size(), 2u);

  EXPECT_EQ(program.ok("library_asset_restore", Json{{"ids", {b}}}), Json(nullptr));
  EXPECT_EQ(sql("SELECT id FROM assets WHERE deleted_at IS NULL"), std::vector<std::string>{b});
  EXPECT_EQ(program.ok("library_asset_restore", Json{{"ids", Json::array()}}), Json(nullptr));
  // The empty list journals nothing.
  EXPECT_EQ(journaled_fields(), (std::vector<std::string>{"favorite", "deleted_at", "deleted_at", "deleted_at"}));

  EXPECT_EQ(program.error("library_asset_set_favorite", Json{{"id", a}, {"favorite", 1}}).rfind("invalid argument", 0),
            0u);
  EXPECT_EQ(program.error("library_asset_soft_delete", Json{{"ids", {a, "nope"}}}).rfind("invalid argument", 0), 0u);
  EXPECT_EQ(sql("SELECT COUNT(*) FROM assets WHERE deleted_at IS NOT NULL"), std::vector<std::string>{"1"});
}

TEST_F(AssetMutationCommands, PurgeRemovesRowsAndFilesAndTellsOtherComputers) {
  const std::string a = add_asset(1);
  const std::string kept = add_asset(2);
  EXPECT_EQ(program.ok("library_asset_purge", Json{{"ids", {a, Uuid::new_v4().to_string()}}}), Json(nullptr));
  EXPECT_EQ(sql("SELECT id FROM assets"), std::vector<std::string>{kept});
  EXPECT_FALSE(std::filesystem::exists(root / "p1.jpg"));
  EXPECT_TRUE(std::filesystem::exists(root / "p2.jpg"));
  EXPECT_EQ(sql("SELECT json_extract(op_json, '$.value') FROM sync_outbox WHERE op_json LIKE '%file_removed%'"),
            std::vector<std::string>{"p1.jpg"});
  EXPECT_EQ(program.ok("library_asset_purge", Json{{"ids", Json::array()}}), Json(nullptr));
}

TEST_F(AssetMutationCommands, PurgeChangesNothingWhileTheFolderDoesNotAnswer) {
  const std::string a = add_asset(1);
  // The folder no longer names this library.
  std::filesystem::rename(root / ".quillory" / "library.json", root / ".quillory" / "library.json.away");
  const std::string refused = "the library folder " + root.string() + " isn't reachable";
  EXPECT_EQ(program.error("library_asset_purge", Json{{"ids", {a}}}), refused);
  EXPECT_EQ(program.error("library_asset_purge", Json{{"ids", Json::array()}}), refused);
  EXPECT_EQ(sql("SELECT id FROM assets"), std::vector<std::string>{a});
  EXPECT_TRUE(std::filesystem::exists(root / "p1.jpg"));
}

}  // namespace
}  // namespace quillory
