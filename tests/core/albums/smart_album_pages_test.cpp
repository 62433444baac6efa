// Smart-album pages and counts on a real catalogue.
#include "core/albums/smart_album_pages.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/albums/exif_sql_functions.h"
#include "tests/core/albums/album_library_fixture.h"

namespace quillory {
namespace {

class SmartAlbumPages : public testing::AlbumLibraryTest {
 protected:
  struct Asset {
    std::string filename = "a.jpg";
    std::string kind = "photo";
    std::string capture_time = "NULL";
    std::string favorite = "0";
    std::string rating = "NULL";
    std::string deleted_at = "NULL";
    std::string missing_since = "NULL";
  };
  static std::string quoted(std::string text) {
    for (std::size_t at = text.find('\''); at != std::string::npos; at = text.find('\'', at + 2)) text.insert(at, 1, '\'');
    return text;
  }
  // The id of a new asset; ids sort as they are made, so the test knows the tie order.
  std::string add(const Asset& asset) {
    const std::string serial = std::to_string(++made_);
    const std::string id = "00000000-0000-4000-8000-" + std::string(12 - serial.size(), '0') + serial;
    exec("INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at, capture_time, favorite, "
         "rating, deleted_at, missing_since) VALUES ('" + id + "', '" + asset.kind + "', 'p" + std::to_string(made_) +
         "', x'" + testing::hash_of(static_cast<std::uint8_t>(made_)).to_hex() + "', '" + quoted(asset.filename) + "', 1, " +
         asset.capture_time + ", " + asset.favorite + ", " + asset.rating + ", " + asset.deleted_at + ", " +
         asset.missing_since + ")");
    return id;
  }
  SmartRule rule(const std::string& root_json) {
    auto read = smart_rule_from_json(Json{{"version", 1}, {"root", Json::parse(root_json)}});
    EXPECT_TRUE(read) << read.error();
    return *read;
  }
  std::vector<std::string> ids(const AssetsPage& page) {
    std::vector<std::string> out;
    for (const AssetRow& row : page.rows) out.push_back(row.id.to_string());
    return out;
  }
  // Every matching id, walking the pages `limit` at a time.
  std::vector<std::string> walk(const SmartRule& r, std::uint64_t limit) {
    std::vector<std::string> all;
    std::optional<std::string> cursor;
    for (int guard = 0; guard < 100; ++guard) {
      auto page = smart_album_page(library(), r, cursor, limit);
      EXPECT_TRUE(page) << page.error().message();
      for (const std::string& id : ids(*page)) all.push_back(id);
      if (!page->next_cursor) return all;
      cursor = page->next_cursor;
    }
    ADD_FAILURE() << "the pages never ended";
    return all;
  }
  std::vector<std::string> matches(const std::string& root_json) { return walk(rule(root_json), 1000); }
  int made_ = 0;
};

TEST_F(SmartAlbumPages, WalksTheGridOrderOnceAndCountsTheSame) {
  const std::string undated_b = add({});
  const std::string dated_old = add({.capture_time = "100"});
  const std::string tie_1 = add({.capture_time = "500"});
  const std::string tie_2 = add({.capture_time = "500"});
  const std::string undated_a = add({.missing_since = "5"});
  add({.capture_time = "900", .deleted_at = "7"});
  const std::vector<std::string> order = {tie_1, tie_2, dated_old, undated_b, undated_a};
  const SmartRule all = rule(R"({"kind":"predicate","field":"favorite","op":"is_not"})");
  for (std::uint64_t limit : {1, 2, 5, 1000}) EXPECT_EQ(walk(all, limit), order) << limit;
  EXPECT_EQ(*smart_album_count(library(), all), 5);

  // A full last page hands out a cursor whose page is empty and final.
  auto full = smart_album_page(library(), all, std::nullopt, 5);
  ASSERT_TRUE(full && full->next_cursor);
  auto after = smart_album_page(library(), all, full->next_cursor, 5);
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->rows.empty());
  EXPECT_FALSE(after->next_cursor);
  EXPECT_TRUE(full->rows.back().missing);
  // 0 means 1.
  EXPECT_EQ(smart_album_page(library(), all, std::nullopt, 0)->rows.size(), 1u);
}

TEST_F(SmartAlbumPages, RepeatedCountsFollowEveryChange) {
  const std::string a = add({.filename = "x.jpg", .rating = "4"});
  add({.filename = "y.jpg", .rating = "1"});
  const SmartRule rated = rule(R"({"kind":"predicate","field":"rating","op":"at_least","value":3})");
  const SmartRule named = rule(R"({"kind":"predicate","field":"filename","op":"contains","value":"x"})");
  for (int repeat = 0; repeat < 2; ++repeat) {
    EXPECT_EQ(*smart_album_count(library(), rated), 1);
    EXPECT_EQ(*smart_album_count(library(), named), 1);
  }
  exec("UPDATE assets SET rating = 5 WHERE rating = 1");
  exec("UPDATE assets SET filename = 'xx.jpg' WHERE filename = 'y.jpg'");
  EXPECT_EQ(*smart_album_count(library(), rated), 2);
  EXPECT_EQ(*smart_album_count(library(), named), 2);
  exec("UPDATE assets SET deleted_at = 1 WHERE id = '" + a + "'");
  EXPECT_EQ(*smart_album_count(library(), rated), 1);
  add({.rating = "3"});
  EXPECT_EQ(*smart_album_count(library(), rated), 2);
}

TEST_F(SmartAlbumPages, PredicatesMatchWhatTheySay) {
  const std::string video = add({.filename = "Clip_1.MOV", .kind = "video", .capture_time = "300"});
  const std::string selfie = add({.filename = "img_100%.jpg", .favorite = "1", .rating = "0"});
  const std::string rated = add({.filename = "IMG_2.JPG", .capture_time = "200", .rating = "4"});
  exec("INSERT INTO asset_media_types (asset_id, media_type) VALUES ('" + selfie + "', 'selfie'), ('" + video +
       "', 'time_lapse')");
  const Uuid person = Uuid::new_v4();
  exec("INSERT INTO faces (id, asset_id, person_id) VALUES ('" + Uuid::new_v4().to_string() + "', '" + rated + "', '" +
       person.to_string() + "')");
  exec("INSERT INTO exif (asset_id, json) VALUES ('" + rated +
       R"(', '{"Primary.Make":"Canon","Primary.Model":"Canon EOS R5","Primary.LensModel":"RF 50mm"}'), (')" + video +
       "', 'not json')");

  EXPECT_EQ(matches(R"({"kind":"predicate","field":"media_type","value":"video"})"), (std::vector{video}));
  EXPECT_EQ(matches(R"({"kind":"predicate","field":"media_type","value":"selfie"})"), (std::vector{selfie}));
  EXPECT_EQ(matches(R"({"kind":"predicate","field":"rating","op":"equals","value":0})"), (std::vector{selfie}));
  EXPECT_EQ(matches(R"({"kind":"predicate","field":"capture_date","op":"before","value_unix_ms":1000})"),
            (std::vector{video, rated}));
  EXPECT_EQ(matches(R"({"kind":"predicate","field":"person","op":"is","person_id":")" + person.to_string() + "\"}"),
            (std::vector{rated}));
  EXPECT_EQ(matches(R"({"kind":"predicate","field":"person","op":"is_not","person_id":")" + person.to_string() + "\"}"),
            (std::vector{video, selfie}));
  // Wildcards match literally; equals is exact, LIKE folds ASCII case.
  EXPECT_EQ(matches(R"({"kind":"predicate","field":"filename","op":"contains","value":"0%"})"), (std::vector{selfie}));
  EXPECT_EQ(matches(R"({"kind":"predicate","field":"filename","op":"contains","value":"_2"})"), (std::vector{rated}));
  EXPECT_EQ(matches(R"({"kind":"predicate","field":"filename","op":"equals","value":"img_2.jpg"})"),
            std::vector<std::string>{});
  EXPECT_EQ(matches(R"({"kind":"predicate","field":"filename","op":"starts_with","value":"img_2"})"),
            (std::vector{rated}));
  // Camera and lens read the EXIF row; a row that does not parse is no camera, not a failure.
  EXPECT_EQ(matches(R"({"kind":"predicate","field":"camera","op":"equals","value":"Canon EOS R5"})"),
            (std::vector{rated}));
  EXPECT_EQ(matches(R"({"kind":"predicate","field":"lens","op":"contains","value":"50mm"})"), (std::vector{rated}));
  EXPECT_EQ(*smart_album_count(library(), rule(R"({"kind":"predicate","field":"camera","op":"contains","value":""})")),
            1);
}

TEST_F(SmartAlbumPages, HostileTextMatchesLiterallyAndLeavesTheCatalogue) {
  const std::string quoted = add({.filename = "it's'); DROP TABLE assets; --"});
  add({});
  for (const char* op : {"equals", "starts_with", "contains"}) {
    const Json predicate{{"kind", "predicate"}, {"field", "filename"}, {"op", op},
                         {"value", "it's'); DROP TABLE assets; --"}};
    EXPECT_EQ(matches(predicate.dump()), (std::vector{quoted})) << op;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets"), 2);
}

TEST_F(SmartAlbumPages, ReportsCompileAndCursorFailures) {
  auto empty = smart_album_count(library(), rule(R"({"kind":"group","op":"and","children":[]})"));
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message(), "rule compile failed: empty group not allowed in smart rule");
  auto bad = smart_album_page(library(), rule(R"({"kind":"predicate","field":"favorite","op":"is"})"),
                              std::string("nonsense"), std::nullopt);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message().rfind("library error: ", 0), 0u) << bad.error().message();
}

TEST(ExifSqlFunctions, JoinMakeAndModelOnceAndAnswerNothingForJunk) {
  EXPECT_EQ(exif_make_model_text(R"({"Primary.Make":"Canon","Primary.Model":"Canon EOS R5"})"), "Canon EOS R5");
  EXPECT_EQ(exif_make_model_text(R"({"Primary.Make":"\"NIKON\" ","Primary.Model":"Z 6"})"), "NIKON Z 6");
  EXPECT_EQ(exif_make_model_text(R"({"Primary.Make":"Sony"})"), "Sony");
  for (const char* junk : {"", "[1]", "{\"Primary.Make\":3}", "{\"Primary.Make\":"}) {
    EXPECT_EQ(exif_make_model_text(junk), std::nullopt) << junk;
    EXPECT_EQ(exif_lens_text(junk), std::nullopt) << junk;
  }
}

}  // namespace
}  // namespace quillory
