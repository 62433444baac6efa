// The text and tag searches as the pages call them, over the page's WebSocket, on a created
// library.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>

#include "core/library/library.h"
#include "core/text_index/text_index.h"
#include "tests/app/commands/catalogue_rows.h"
#include "tests/app/commands/wire_program.h"
#include "tests/app/opening/library_fixture.h"
#include "tests/support/real_fixtures.h"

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

// The fixtures whose manifest row gives a position, and the place of each, checked by hand
// against the position: Blue Springs lies 4 km from the Missouri one, Frankfurt's airport inside
// Frankfurt though 3 km from Kelsterbach's centre, Benátky nad Jizerou 1 km from the Czech one; the Addo park and the Tsitsikamma
// coast are far from every town.
const std::map<std::string, std::string> kFixturePlaces = {
    {"avif-iphone-exif-orient.avif", "Kyiv, Ukraine"},
    {"heic-iphone11-live.heic", "Blue Springs, United States"},
    {"heic-iphone15pro-offset-gps.heic", "Berlin, Germany"},
    {"heic-iphone7-procam.heic", "Himeji, Japan"},
    {"IMG_4120.JPG", "Frankfurt am Main, Germany"},
    {"IMG_E4120.JPG", "Frankfurt am Main, Germany"},
    {"jpeg-canon-6d-gps-lens.jpg", "South Africa"},
    {"jpeg-coolpix-gps-1.jpg", "Arezzo, Italy"},
    {"jpeg-coolpix-gps-2.jpg", "Arezzo, Italy"},
    {"jpeg-gps-datetime-only.jpg", "San Francisco, United States"},
    {"jpeg-iphone6-hdr-gps.jpg", "Madrid, Spain"},
    {"jpeg-nikon-d70s-gps-lens.jpg", "Florence, Italy"},
    {"jpeg-nokia-offset-gps-wide.jpg", "Helsinki, Finland"},
    {"jpeg-pixel-gps.jpg", "Benátky nad Jizerou, Czechia"},
    {"png-exif-gps.png", "Benátky nad Jizerou, Czechia"},
    {"tiff-canon-6d-gps.tif", "Cilaos, France"},
    {"jpeg-panorama-360.jpg", "Saint Petersburg, Russia"},
    {"misnamed-jpeg.png", "South Africa"},
    {"mov-ipad-live-hevc-gps.mov", "Berlin, Germany"},
};

TEST(SearchCommandsOnTheFixtures, TheLocatedPhotosGetTheirPlacesAndAreFoundByThem) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  testing::TestComputer computer;
  testing::WireProgram program{computer.state()};
  ASSERT_EQ(program.ok("library_create", R"({"path":null})"_json)["kind"], "ready");
  Json paths = Json::array();
  const std::regex located(R"(\bGPS -?\d)");
  for (const testing::ManifestRow& row : testing::real_manifest_rows()) {
    if (std::regex_search(row.description, located) && !row.file.ends_with(".xmp")) {
      paths.push_back((testing::real_fixtures_dir() / row.file).native());
    }
  }
  ASSERT_EQ(paths.size(), kFixturePlaces.size());
  program.ok("import_paths", Json{{"paths", paths}, {"importerOffsetMinutes", 0}, {"onEvent", {{"channel", 7}}}});

  std::map<std::string, std::string> places;
  std::map<std::string, std::string> ids;
  for (const std::string& row : testing::catalogue_rows(*program.state, "SELECT filename || '|' || id || '|' || "
                                                                        "coalesce(place, '') FROM assets")) {
    const std::size_t first = row.find('|');
    const std::size_t second = row.find('|', first + 1);
    ids[row.substr(0, first)] = row.substr(first + 1, second - first - 1);
    places[row.substr(0, first)] = row.substr(second + 1);
  }
  EXPECT_EQ(places, kFixturePlaces);

  // Each by its town or its country, the country in any of the interface's languages.
  const auto found = [&](const std::string& query) {
    std::set<std::string> files;
    const Json results = program.ok("albums_search_query", Json{{"query", query}});
    for (const Json& hit : results["photos"]["rows"]) {
      for (const auto& [file, id] : ids) {
        if (hit["id"] == id) files.insert(file);
      }
    }
    return files;
  };
  for (const auto& [file, place] : kFixturePlaces) {
    EXPECT_TRUE(found(place.substr(0, place.find(','))).contains(file)) << file << " by " << place;
  }
  EXPECT_EQ(found("Berlin"), (std::set<std::string>{"heic-iphone15pro-offset-gps.heic", "mov-ipad-live-hevc-gps.mov"}));
  EXPECT_EQ(found("Réunion"), (std::set<std::string>{"tiff-canon-6d-gps.tif"})) << "a territory by its own name";
  EXPECT_EQ(found("Deutschland"), (std::set<std::string>{"heic-iphone15pro-offset-gps.heic", "IMG_4120.JPG",
                                                         "IMG_E4120.JPG", "mov-ipad-live-hevc-gps.mov"}));
  EXPECT_EQ(found("italy"), (std::set<std::string>{"jpeg-coolpix-gps-1.jpg", "jpeg-coolpix-gps-2.jpg",
                                                   "jpeg-nikon-d70s-gps-lens.jpg"}));
  EXPECT_EQ(found("日本"), std::set<std::string>{"heic-iphone7-procam.heic"});
  EXPECT_EQ(program.ok("albums_search_query", R"({"query":"berl"})"_json)["places"],
            (Json::array({{{"place", "Berlin, Germany"}, {"asset_count", 2}}})));
  EXPECT_EQ(program.ok("albums_search_query", R"({"query":"Deutschland"})"_json)["places"],
            (Json::array({{{"place", "Berlin, Germany"}, {"asset_count", 2}},
                          {{"place", "Frankfurt am Main, Germany"}, {"asset_count", 2}}})));
}

}  // namespace
}  // namespace quillory
