// Smart-album pages and counts on a real catalogue.
#include "core/albums/smart_album_pages.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/albums/asset_camera_texts.h"
#include "core/assets/page_cursor.h"
#include "tests/core/albums/album_library_fixture.h"

namespace quillory {
namespace {

// Fixture for rules run against a real catalogue. Tests make rows with add(), turn JSON into a
// rule with rule(), and collect the matching ids with walk() or matches(). literal_page() builds
// the same answer from one plain SQL statement, as an independent reference for the paged one.
class SmartAlbumPages : public testing::AlbumLibraryTest {
 protected:
  // Apart from filename and kind, the values are SQL text pasted unquoted into the INSERT, so
  // "NULL" and "500" are both valid. The defaults describe a live, undated, unrated photo that is
  // not a favourite.
  struct Asset {
    std::string filename = "a.jpg";
    std::string kind = "photo";
    std::string capture_time = "NULL";
    std::string favorite = "0";
    std::string rating = "NULL";
    std::string deleted_at = "NULL";
    std::string missing_since = "NULL";
  };
  // Doubles each single quote for an SQL literal. The search resumes two places on, past the quote
  // and its copy; one place on, it would find the same quote again and never end.
  static std::string quoted(std::string text) {
    for (std::size_t at = text.find('\''); at != std::string::npos; at = text.find('\'', at + 2)) text.insert(at, 1, '\'');
    return text;
  }
  // The id of a new asset; ids sort as they are made, so the test knows the tie order.
  std::string add(const Asset& asset) {
    // Padding to twelve digits makes text order equal creation order: asset 2 ends in 000000000002
    // and sorts before asset 12, which unpadded it would not.
    const std::string serial = std::to_string(++made_);
    const std::string id = "00000000-0000-4000-8000-" + std::string(12 - serial.size(), '0') + serial;
    // original_path and original_hash are also derived from made_, so they differ between assets;
    // the hash takes a single byte and would repeat after 256 of them.
    exec("INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at, capture_time, favorite, "
         "rating, deleted_at, missing_since) VALUES ('" + id + "', '" + asset.kind + "', 'p" + std::to_string(made_) +
         "', x'" + testing::hash_of(static_cast<std::uint8_t>(made_)).to_hex() + "', '" + quoted(asset.filename) + "', 1, " +
         asset.capture_time + ", " + asset.favorite + ", " + asset.rating + ", " + asset.deleted_at + ", " +
         asset.missing_since + ")");
    return id;
  }
  // Tests write only the root node; the versioned outer object is added here. A rule that parses
  // may still fail to compile, which one test below relies on.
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
    // The cap turns a cursor that never runs out into a test failure instead of a hang.
    for (int guard = 0; guard < 100; ++guard) {
      auto page = smart_album_page(library(), r, cursor, limit);
      EXPECT_TRUE(page) << page.error().message();
      for (const std::string& id : ids(*page)) all.push_back(id);
      // Only a missing cursor ends the walk. An empty page does not, and a full last page is
      // followed by one more request.
      if (!page->next_cursor) return all;
      cursor = page->next_cursor;
    }
    ADD_FAILURE() << "the pages never ended";
    return all;
  }
  // With 1000 per page the small catalogues of these tests fit in one page, so this gives all
  // matches in grid order.
  std::vector<std::string> matches(const std::string& root_json) { return walk(rule(root_json), 1000); }
  // The ids of the page the single ordered statement gives after `cursor`.
  std::vector<std::string> literal_page(const CompiledRule& compiled, const std::optional<std::string>& cursor,
                                        std::uint64_t limit) {
    // The LEFT JOIN keeps assets without an EXIF row, which an inner join would drop even for
    // rules that never look at EXIF. Assets with missing_since set stay in; only deleted ones are
    // left out.
    std::string sql = "SELECT a.id FROM assets a LEFT JOIN exif e ON e.asset_id = a.id WHERE a.deleted_at IS NULL AND " +
                      compiled.condition;
    // Binds are numbered by position, so they must follow the order of the question marks in the
    // text: first those of the condition, then the cursor, then the limit.
    std::vector<RuleBind> binds = compiled.binds;
    if (cursor) {
      const TimeCursor after = *page_cursor_parse(*cursor);
      if (after.capture_time) {
        // After a dated row come older rows, rows of the same time with a larger id, and all
        // undated rows. With a cursor at time 500 and id 3, id 4 at 500 still follows, as does
        // anything at 100 or without a time. The time is bound twice because it is compared twice.
        sql += " AND ((a.capture_time IS NOT NULL AND a.capture_time < ?) OR (a.capture_time = ? AND a.id > ?) OR "
               "a.capture_time IS NULL)";
        binds.emplace_back(*after.capture_time);
        binds.emplace_back(*after.capture_time);
      } else {
        // Undated rows come last, so after one of them only undated rows with a larger id remain.
        sql += " AND a.capture_time IS NULL AND a.id > ?";
      }
      binds.emplace_back(after.id.to_string());
    }
    // "IS NULL" is 0 for dated and 1 for undated rows, which puts the undated ones at the end. The
    // id settles equal times; without it, rows of one time could be repeated or skipped between
    // pages.
    sql += " ORDER BY a.capture_time IS NULL, a.capture_time DESC, a.id ASC LIMIT ?";
    binds.emplace_back(static_cast<std::int64_t>(limit));
    auto c = connection();
    // Conditions may call exif_make_model() and exif_lens(). SQLite looks functions up while
    // preparing, so they have to be registered on this connection first.
    EXPECT_TRUE(exif_sql_functions_register(*c));
    auto statement = c->prepare(sql);
    EXPECT_TRUE(statement) << statement.error().message;
    for (std::size_t i = 0; i < binds.size(); ++i) {
      // SQLite numbers its parameters from 1, the vector from 0.
      const int at = static_cast<int>(i + 1);
      if (const auto* text = std::get_if<std::string>(&binds[i])) {
        EXPECT_TRUE(statement->bind_text(at, *text));
      } else {
        EXPECT_TRUE(statement->bind_int64(at, std::get<std::int64_t>(binds[i])));
      }
    }
    std::vector<std::string> out;
    while (statement->step().value()) out.push_back(statement->column_text(0));
    return out;
  }
  // Counts the assets made so far and is the source of their ids, paths and hashes.
  int made_ = 0;
};

TEST_F(SmartAlbumPages, WalksTheGridOrderOnceAndCountsTheSame) {
  const std::string undated_b = add({});
  const std::string dated_old = add({.capture_time = "100"});
  const std::string tie_1 = add({.capture_time = "500"});
  const std::string tie_2 = add({.capture_time = "500"});
  // A missing file stays in the album and is only flagged, so this row belongs to the expected
  // order; the deleted one after it does not.
  const std::string undated_a = add({.missing_since = "5"});
  add({.capture_time = "900", .deleted_at = "7"});
  // Newest first: the two at 500 by id, then 100, then the undated ones by id. undated_b leads
  // undated_a because it was added first.
  const std::vector<std::string> order = {tie_1, tie_2, dated_old, undated_b, undated_a};
  // No asset here is a favourite, so this rule matches every live one.
  const SmartRule all = rule(R"({"kind":"predicate","field":"favorite","op":"is_not"})");
  // Limits 1 and 2 put a page break between the two tied rows and among the undated ones, 5 fills
  // a page exactly, and 1000 leaves it part empty.
  for (std::uint64_t limit : {1, 2, 5, 1000}) EXPECT_EQ(walk(all, limit), order) << limit;
  EXPECT_EQ(*smart_album_count(library(), all), 5);

  // A full last page hands out a cursor whose page is empty and final.
  auto full = smart_album_page(library(), all, std::nullopt, 5);
  ASSERT_TRUE(full && full->next_cursor);
  auto after = smart_album_page(library(), all, full->next_cursor, 5);
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->rows.empty());
  EXPECT_FALSE(after->next_cursor);
  // The last row is undated_a, the one added with missing_since set.
  EXPECT_TRUE(full->rows.back().missing);
  // 0 means 1.
  EXPECT_EQ(smart_album_page(library(), all, std::nullopt, 0)->rows.size(), 1u);
}

TEST_F(SmartAlbumPages, RepeatedCountsFollowEveryChange) {
  const std::string a = add({.filename = "x.jpg", .rating = "4"});
  const std::string b = add({.filename = "y.jpg", .rating = "1"});
  const std::string person = Uuid::new_v4().to_string();
  const std::string predicate = R"({"kind":"predicate","field":)";
  // Each rule is counted twice (the second answer may be the kept one), then after a change of
  // something it reads, it must count again.
  struct Case {
    std::string rule;
    std::string change;
    std::int64_t before;
    std::int64_t after;
  };
  // The cases run in order on one catalogue, and each starts from what the earlier ones left. The
  // third deletes asset a, so from then on b is the only live asset and the counts move between 0
  // and 1.
  const Case cases[] = {
      {predicate + R"("rating","op":"at_least","value":3})", "UPDATE assets SET rating = 5 WHERE rating = 1", 1, 2},
      {predicate + R"("filename","op":"contains","value":"x"})", "UPDATE assets SET filename = 'xx.jpg'", 1, 2},
      {predicate + R"("rating","op":"at_least","value":3})", "UPDATE assets SET deleted_at = 1 WHERE id = '" + a + "'", 2, 1},
      {predicate + R"("camera","op":"contains","value":"Canon"})",
       "INSERT INTO exif (asset_id, json) VALUES ('" + b + R"(', '{"Primary.Model":"Canon R5"}'))", 0, 1},
      {predicate + R"("camera","op":"contains","value":"Canon"})",
       R"(UPDATE exif SET json = '{"Primary.Model":"Nikon Z 6"}')", 1, 0},
      {predicate + R"("lens","op":"equals","value":"RF"})", R"(UPDATE exif SET json = '{"Primary.LensModel":"RF"}')", 0, 1},
      {predicate + R"("lens","op":"equals","value":"RF"})", "DELETE FROM exif", 1, 0},
      {predicate + R"("person","op":"is","person_id":")" + person + "\"}",
       "INSERT INTO faces (id, asset_id, person_id) VALUES ('f1', '" + b + "', '" + person + "')", 0, 1},
      {predicate + R"("person","op":"is_not","person_id":")" + person + "\"}",
       "UPDATE faces SET person_id = NULL", 0, 1},
      {predicate + R"("media_type","value":"selfie"})",
       "INSERT INTO asset_media_types (asset_id, media_type) VALUES ('" + b + "', 'selfie')", 0, 1},
      {predicate + R"("media_type","value":"selfie"})", "DELETE FROM asset_media_types", 1, 0},
      {predicate + R"("media_type","value":"video"})", "UPDATE assets SET kind = 'video'", 0, 1},
      {predicate + R"("has_location","op":"is"})", "UPDATE assets SET latitude = 1, longitude = 2", 0, 1},
      {predicate + R"("capture_date","op":"after","value_unix_ms":5})", "UPDATE assets SET capture_time = 9", 0, 1},
      {predicate + R"("favorite","op":"is"})", "UPDATE assets SET favorite = 1", 0, 1},
  };
  for (const Case& c : cases) {
    const SmartRule counted = rule(c.rule);
    // The second round asks again with nothing changed, so a kept answer must equal the fresh one.
    for (int repeat = 0; repeat < 2; ++repeat) EXPECT_EQ(*smart_album_count(library(), counted), c.before) << c.rule;
    // The change is plain SQL rather than a library call, so the count has to notice it from the
    // catalogue itself.
    exec(c.change);
    EXPECT_EQ(*smart_album_count(library(), counted), c.after) << c.rule << " after " << c.change;
  }
  // A new row must count as well: b was raised to 5 by the first case and this one has 3, which
  // makes two, while a is deleted.
  add({.rating = "3"});
  EXPECT_EQ(*smart_album_count(library(), rule(predicate + R"("rating","op":"at_least","value":3})")), 2);
}

// The page is read in parts that walk the capture index; it must answer what the one ordered
// statement answers, cursor by cursor.
TEST_F(SmartAlbumPages, PagesAnswerWhatTheOneOrderedStatementAnswers) {
  // The fixed seed gives the same 80 assets on every run, so a failure can be repeated.
  std::mt19937 random(102);
  for (int i = 0; i < 80; ++i) {
    const unsigned roll = random();
    // One roll sets all the fields. A roll of 10 gives an undated, live asset rated 4; 22 gives
    // one at time 100, rated 4 but deleted. Times take only seven values, from 0 to 600, so ties
    // are frequent.
    add({.capture_time = roll % 5 == 0 ? "NULL" : std::to_string(roll % 7 * 100),
         .favorite = roll % 3 == 0 ? "1" : "0",
         .rating = roll % 4 == 0 ? "NULL" : std::to_string(roll % 6),
         .deleted_at = roll % 11 == 0 ? "5" : "NULL"});
  }
  const std::string predicate = R"({"kind":"predicate","field":)";
  // The three rules differ in shape: a single column, an "or" across rating and time, and a person
  // nobody has, which matches every live asset as there are no faces.
  for (const std::string& root : {predicate + R"("favorite","op":"is"})",
                                 R"({"kind":"group","op":"or","children":[)" + predicate +
                                     R"("rating","op":"at_least","value":4},)" + predicate +
                                     R"("capture_date","op":"before","value_unix_ms":250}]})",
                                 predicate + R"("person","op":"is_not","person_id":")" + Uuid::new_v4().to_string() +
                                     "\"}"}) {
    const SmartRule r = rule(root);
    const CompiledRule compiled = *smart_rule_compile(r);
    for (const std::uint64_t limit : {1, 3, 7, 1000}) {
      std::optional<std::string> cursor;
      // 80 assets at one per page need at most 81 requests, the last of them empty, so 100 is
      // enough.
      for (int guard = 0; guard < 100; ++guard) {
        auto page = smart_album_page(library(), r, cursor, limit);
        ASSERT_TRUE(page) << page.error().message();
        // Both sides start from the same cursor, so a difference shows up on the very page where
        // it arises, and order is compared as well as content.
        EXPECT_EQ(ids(*page), literal_page(compiled, cursor, limit)) << root << " limit " << limit;
        if (!page->next_cursor) break;
        cursor = page->next_cursor;
      }
    }
  }
}

TEST_F(SmartAlbumPages, PredicatesMatchWhatTheySay) {
  const std::string video = add({.filename = "Clip_1.MOV", .kind = "video", .capture_time = "300"});
  const std::string selfie = add({.filename = "img_100%.jpg", .favorite = "1", .rating = "0"});
  const std::string rated = add({.filename = "IMG_2.JPG", .capture_time = "200", .rating = "4"});
  // The video has only a time_lapse row here, so a match on media type "video" has to come from
  // the kind of the asset.
  exec("INSERT INTO asset_media_types (asset_id, media_type) VALUES ('" + selfie + "', 'selfie'), ('" + video +
       "', 'time_lapse')");
  const Uuid person = Uuid::new_v4();
  exec("INSERT INTO faces (id, asset_id, person_id) VALUES ('" + Uuid::new_v4().to_string() + "', '" + rated + "', '" +
       person.to_string() + "')");
  // One row is proper JSON and one is not; the selfie gets no EXIF row, so all three situations
  // are present.
  exec("INSERT INTO exif (asset_id, json) VALUES ('" + rated +
       R"(', '{"Primary.Make":"Canon","Primary.Model":"Canon EOS R5","Primary.LensModel":"RF 50mm"}'), (')" + video +
       "', 'not json')");

  EXPECT_EQ(matches(R"({"kind":"predicate","field":"media_type","value":"video"})"), (std::vector{video}));
  EXPECT_EQ(matches(R"({"kind":"predicate","field":"media_type","value":"selfie"})"), (std::vector{selfie}));
  // Rating 0 is a real value and not the same as unrated: the video has NULL and must stay out.
  EXPECT_EQ(matches(R"({"kind":"predicate","field":"rating","op":"equals","value":0})"), (std::vector{selfie}));
  // The selfie has no capture time, so it is not before anything. The other two come newest first,
  // 300 and then 200.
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
  // An empty search text still needs a camera to search in: the broken JSON and the absent row
  // give none, which leaves one match.
  EXPECT_EQ(*smart_album_count(library(), rule(R"({"kind":"predicate","field":"camera","op":"contains","value":""})")),
            1);
}

TEST_F(SmartAlbumPages, PersonRulesFollowTheFacesOfEachAsset) {
  const std::string anna = Uuid::new_v4().to_string();
  const std::string bo = Uuid::new_v4().to_string();
  const std::string with_anna = add({});
  const std::string with_both = add({});
  const std::string with_bo = add({});
  const std::string unnamed_face = add({});
  const std::string no_face = add({});
  const std::string trashed_anna = add({.deleted_at = "5"});
  // person is pasted in as SQL, so callers pass either a quoted id or NULL.
  auto face = [&](const std::string& asset, const std::string& person) {
    exec("INSERT INTO faces (id, asset_id, person_id) VALUES ('" + Uuid::new_v4().to_string() + "', '" + asset +
         "', " + person + ")");
  };
  face(with_anna, "'" + anna + "'");
  face(with_both, "'" + bo + "'");
  face(with_both, "'" + anna + "'");
  face(with_bo, "'" + bo + "'");
  // A second face of the same person must not list or count the asset twice.
  face(with_bo, "'" + bo + "'");
  // A face without a person compares as NULL in SQL, yet "is not Anna" has to include this asset.
  face(unnamed_face, "NULL");
  face(trashed_anna, "'" + anna + "'");
  auto person = [](const char* op, const std::string& id) {
    return R"({"kind":"predicate","field":"person","op":")" + std::string(op) + R"(","person_id":")" + id + "\"}";
  };
  auto group = [](const char* op, const std::string& a, const std::string& b) {
    return R"({"kind":"group","op":")" + std::string(op) + R"(","children":[)" + a + "," + b + "]}";
  };
  // A person rule is about the whole asset, not one face: with_both fails "is not Anna" although
  // its other face is Bo's. In the "or" of "not Anna" and "Bo" it comes back through Bo. The
  // assets are all undated, so each expected list is in creation order.
  const struct {
    std::string root;
    std::vector<std::string> expected;
  } cases[] = {
      {person("is", anna), {with_anna, with_both}},
      {person("is_not", anna), {with_bo, unnamed_face, no_face}},
      {group("or", person("is", anna), person("is", bo)), {with_anna, with_both, with_bo}},
      {group("and", person("is_not", anna), person("is_not", bo)), {unnamed_face, no_face}},
      {group("or", person("is_not", anna), person("is", bo)), {with_both, with_bo, unnamed_face, no_face}},
      {group("and", person("is", anna), person("is_not", bo)), {with_anna}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matches(c.root), c.expected) << c.root;
    // The count is asked separately from the page, and both must agree on duplicates and on the
    // deleted asset.
    EXPECT_EQ(*smart_album_count(library(), rule(c.root)), static_cast<std::int64_t>(c.expected.size())) << c.root;
  }
}

TEST_F(SmartAlbumPages, HostileTextMatchesLiterallyAndLeavesTheCatalogue) {
  // add() doubles the quote, so the row stores this text exactly as written; the variable holds
  // the id of that asset.
  const std::string quoted = add({.filename = "it's'); DROP TABLE assets; --"});
  add({});
  for (const char* op : {"equals", "starts_with", "contains"}) {
    // Building the predicate as a Json object lets dump() do the escaping that a hand-written
    // string would need.
    const Json predicate{{"kind", "predicate"}, {"field", "filename"}, {"op", op},
                         {"value", "it's'); DROP TABLE assets; --"}};
    EXPECT_EQ(matches(predicate.dump()), (std::vector{quoted})) << op;
  }
  // Both rows are still there, so the search text was not run as SQL.
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets"), 2);
}

TEST_F(SmartAlbumPages, ReportsCompileAndCursorFailures) {
  // An empty group can be read from JSON; it is refused only when the rule is compiled.
  auto empty = smart_album_count(library(), rule(R"({"kind":"group","op":"and","children":[]})"));
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message(), "rule compile failed: empty group not allowed in smart rule");
  auto bad = smart_album_page(library(), rule(R"({"kind":"predicate","field":"favorite","op":"is"})"),
                              std::string("nonsense"), std::nullopt);
  ASSERT_FALSE(bad);
  // rfind() with position 0 looks only at the start, so this tests the prefix and leaves the rest
  // of the message open.
  EXPECT_EQ(bad.error().message().rfind("library error: ", 0), 0u) << bad.error().message();
}

// Camera and lens rules compare the stored texts of rows read ahead and read the JSON of the
// others; either way they answer what reading every row's JSON answers.
TEST_F(SmartAlbumPages, CameraRulesAnswerAsTheJsonSaysWhetherOrNotItsTextsAreStored) {
  // Covers a model that repeats its make, a make and model to be joined, a lower-case model alone,
  // text that is not JSON, and a make that is not a string.
  const char* const jsons[] = {R"({"Primary.Make":"Canon","Primary.Model":"Canon EOS R5","Primary.LensModel":"RF 50mm"})",
                               R"({"Primary.Make":"NIKON","Primary.Model":"Z 6"})",
                               R"({"Primary.Model":"canon eos 5d"})",
                               "not json",
                               R"({"Primary.Make":3})"};
  std::vector<std::string> stale;
  for (int i = 0; i < 15; ++i) {
    const std::string id = add({.capture_time = std::to_string(i)});
    const std::string json = jsons[i % 5];
    // Three ways to write five JSON texts. Remainder 0 inserts the row directly, leaving its
    // camera texts unread; 1 goes through exif_row_write(), which stores them; 2 does the same
    // with a different text that is replaced below.
    if (i % 3 == 0) {
      exec("INSERT INTO exif (asset_id, json) VALUES ('" + id + "', '" + json + "')");
    } else {
      auto c = connection();
      ASSERT_TRUE(exif_row_write(*c, id, i % 3 == 1 ? json : jsons[(i + 1) % 5]));
      if (i % 3 == 2) stale.push_back(id);
    }
  }
  add({});  // no EXIF row at all
  // A changed JSON makes its stored texts unread again.
  for (const std::string& id : stale) {
    // The stale rows all end up with the first JSON. For i = 14 the text does not even change, yet
    // that row too counts as unread in the total checked below.
    exec("UPDATE exif SET json = '" + std::string(jsons[0]) + "' WHERE asset_id = '" + id + "'");
  }
  // The reference condition applies the SQL function to e.json in every row, so it never depends
  // on stored texts.
  auto literal = [&](const char* column, TextMatch op, const std::string& value) {
    CompiledRule compiled;
    compiled.condition = text_match_sql(column, op, value, compiled.binds);
    return literal_page(compiled, std::nullopt, 1000);
  };
  const struct {
    const char* field;
    const char* column;
  } fields[] = {{"camera", "exif_make_model(e.json)"}, {"lens", "exif_lens(e.json)"}};
  const std::pair<const char*, TextMatch> ops[] = {
      {"equals", TextMatch::Equals}, {"starts_with", TextMatch::StartsWith}, {"contains", TextMatch::Contains}};
  // The first pass queries a mix of stored and unread rows; the backfill at its end prepares the
  // second.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& field : fields) {
      for (const auto& [op_text, op] : ops) {
        // "NIKON Z" is found only if make and model are joined, and "z 6" only if case is ignored.
        // The empty text tells a missing camera from one that merely does not match.
        for (const std::string& value : std::vector<std::string>{"Canon", "Canon EOS R5", "NIKON Z", "RF", "", "z 6"}) {
          const Json predicate{{"kind", "predicate"}, {"field", field.field}, {"op", op_text}, {"value", value}};
          EXPECT_EQ(matches(predicate.dump()), literal(field.column, op, value)) << predicate.dump() << " pass " << pass;
        }
      }
    }
    // The second pass runs with every row's texts stored.
    auto c = connection();
    auto filled = asset_camera_backfill(*c);
    ASSERT_TRUE(filled) << filled.error().message();
    if (pass == 0) {
      // Five rows inserted directly, five stale ones and the asset without EXIF make 11; the five
      // written once by exif_row_write() need nothing.
      EXPECT_EQ(*filled, 5u + stale.size() + 1);
    }
  }
  // Rows with unusable JSON or no EXIF at all are marked as read too, so they do not stay pending.
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets WHERE camera_read <> 1"), 0);
}

TEST(ExifSqlFunctions, JoinMakeAndModelOnceAndAnswerNothingForJunk) {
  // The model already begins with the make, so the make is not put in front again.
  EXPECT_EQ(exif_make_model_text(R"({"Primary.Make":"Canon","Primary.Model":"Canon EOS R5"})"), "Canon EOS R5");
  // The stored make carries its own quotation marks and a trailing space; both are removed before
  // the join.
  EXPECT_EQ(exif_make_model_text(R"({"Primary.Make":"\"NIKON\" ","Primary.Model":"Z 6"})"), "NIKON Z 6");
  EXPECT_EQ(exif_make_model_text(R"({"Primary.Make":"Sony"})"), "Sony");
  // Empty text, an array, a number for the make and JSON that is cut off all give no value rather
  // than an empty string.
  for (const char* junk : {"", "[1]", "{\"Primary.Make\":3}", "{\"Primary.Make\":"}) {
    EXPECT_EQ(exif_make_model_text(junk), std::nullopt) << junk;
    EXPECT_EQ(exif_lens_text(junk), std::nullopt) << junk;
  }
}

}  // namespace
}  // namespace quillory
