// The text and tag searches as the pages call them, over the page's WebSocket, on a created
// library.
#include <gtest/gtest.h>

#include <string>

#include "core/library/library.h"
#include "core/text_index/text_index.h"
#include "tests/app/commands/catalogue_rows.h"
#include "tests/app/commands/wire_program.h"
#include "tests/app/opening/library_fixture.h"

namespace quillory {
namespace {

const Json kEmpty{{"photos", {{"rows", Json::array()}, {"next_cursor", nullptr}, {"thumbs", Json::object()}}},
                  {"people", Json::array()},
                  {"places", Json::array()},
                  {"albums", Json::array()},
                  {"files", Json::object()}};

class SearchCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(program.ok("library_create", R"({"path":null})"_json)["kind"], "ready");
    photo = Uuid::new_v4().to_string();
    sql("INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at, place) VALUES ('" + photo +
        "', 'photo', 'trips/Zoë.jpg', x'" + testing::seeded_hash_hex(1) + "', 'Zoë.jpg', 1, 'Åre')");
    sql("INSERT INTO asset_tags (asset_id, label_id, probability) VALUES ('" + photo + "', 'snow', 0.9)");
    sql("INSERT INTO people (id, name) VALUES ('" + Uuid::new_v4().to_string() + "', 'Zoë Åberg')");
    auto connection = program.state->current_library()->pool.acquire().value();
    ASSERT_TRUE(fts_row_upsert(*connection, *Uuid::parse(photo), FtsTexts{"Zoë.jpg", "Åre", "", "", "", "snow"}));
  }
  std::vector<std::string> sql(const std::string& statement) { return testing::catalogue_rows(*program.state, statement); }

  testing::TestComputer computer;
  testing::WireProgram program{computer.state()};
  std::string photo;
};

TEST(SearchCommandsWithoutALibrary, AnswerThatNoneIsOpen) {
  testing::TestComputer computer;
  testing::WireProgram program(computer.state());
  EXPECT_EQ(program.error("albums_search_query", R"({"query":"x"})"_json), "no library is currently open");
  EXPECT_EQ(program.error("albums_search_tags", R"({"labels":[]})"_json), "no library is currently open");
}

TEST_F(SearchCommands, TypedTextFindsPhotosPeoplePlacesAndFileLabels) {
  const Json found = program.ok("albums_search_query", R"({"query":" ZOË "})"_json);
  ASSERT_EQ(found["photos"]["rows"].size(), 1u) << found;
  EXPECT_EQ(found["photos"]["rows"][0]["id"], photo);
  EXPECT_EQ(found["photos"]["next_cursor"], nullptr);
  EXPECT_EQ(found["people"].size(), 1u) << found;
  EXPECT_EQ(found["people"][0]["name"], "Zoë Åberg");
  EXPECT_EQ(found["people"][0]["face_count"], 0);
  EXPECT_EQ(found["files"], (Json{{photo, {{"filename", "Zoë.jpg"}, {"folder", "trips"}}}}));
  std::vector<std::string> keys;
  for (const auto& member : found.items()) keys.push_back(member.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"photos", "people", "places", "albums", "files"}));

  EXPECT_EQ(program.ok("albums_search_query", R"({"query":"åre"})"_json)["places"],
            (Json::array({{{"place", "Åre"}, {"asset_count", 1}}})));
  EXPECT_EQ(program.ok("albums_search_query", R"({"query":"snow"})"_json)["photos"]["rows"].size(), 1u);
  EXPECT_EQ(program.ok("albums_search_query", R"({"query":" \t"})"_json), kEmpty);
  EXPECT_EQ(program.ok("albums_search_query", R"({"query":"\"'()*"})"_json), kEmpty);
  EXPECT_EQ(program.error("albums_search_query", Json::object()).rfind("invalid argument `query`", 0), 0u);
}

TEST_F(SearchCommands, TagsFindTheAssetsCarryingEveryLabel) {
  const Json found = program.ok("albums_search_tags", R"({"labels":["snow","snow"]})"_json);
  ASSERT_EQ(found["photos"]["rows"].size(), 1u) << found;
  EXPECT_EQ(found["photos"]["rows"][0]["id"], photo);
  EXPECT_EQ(found["files"][photo]["folder"], "trips");
  EXPECT_EQ(found["people"], Json::array());
  EXPECT_EQ(program.ok("albums_search_tags", R"({"labels":["snow","Snow"]})"_json)["photos"]["rows"], Json::array());
  EXPECT_EQ(program.ok("albums_search_tags", R"({"labels":[]})"_json), kEmpty);
  EXPECT_EQ(program.error("albums_search_tags", R"({"labels":[1]})"_json).rfind("invalid argument `labels`", 0), 0u);
}

}  // namespace
}  // namespace quillory
