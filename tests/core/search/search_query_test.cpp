// The search field's answer on a small catalogue: which photos, people, places and albums each
// query finds, in which order, and what every prefix of a real query answers.
#include "core/search/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/db/sql.h"
#include "core/search/search_text.h"
#include "core/text_index/text_index.h"
#include "tests/core/assets/open_library_fixture.h"

namespace quillory {
namespace {

using testing::hash_of;

struct Named {
  std::string name;
  std::int64_t count;
};

class SearchQuery : public testing::OpenLibraryTest {
 protected:
  std::string photo(const std::string& path, std::optional<std::string> place = std::nullopt,
                    std::optional<std::int64_t> capture = std::nullopt, std::optional<std::int64_t> deleted = std::nullopt,
                    FtsTexts texts = {}) {
    const std::string id = Uuid::new_v4().to_string();
    const std::string filename = path.substr(path.rfind('/') + 1);
    exec("INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at, capture_time, deleted_at, "
         "place) VALUES ('" + id + "', 'photo', " + quoted(path) + ", x'" + hash_of(++assets_).to_hex() + "', " +
         quoted(filename) + ", 1, " + testing::sql_value(capture) + ", " + testing::sql_value(deleted) + ", " + quoted(place) + ")");
    texts.filename = filename;
    texts.place = place;
    auto c = connection();
    EXPECT_TRUE(fts_row_upsert(*c, *Uuid::parse(id), texts));
    return id;
  }
  std::string person(const std::optional<std::string>& name, int hidden = 0, int retired = 0) {
    const std::string id = Uuid::new_v4().to_string();
    exec("INSERT INTO people (id, name, hidden, retired) VALUES ('" + id + "', " + quoted(name) + ", " +
         std::to_string(hidden) + ", " + std::to_string(retired) + ")");
    return id;
  }
  void faces(const std::string& person_id, const std::string& asset_id, int n) {
    for (int i = 0; i < n; ++i) {
      exec("INSERT INTO faces (id, asset_id, person_id) VALUES ('" + Uuid::new_v4().to_string() + "', '" + asset_id +
           "', '" + person_id + "')");
    }
  }
  std::string album(const std::optional<std::string>& name, const char* kind = "'manual'", int deleted = 0) {
    const std::string id = Uuid::new_v4().to_string();
    exec("INSERT INTO albums (id, name, kind, deleted) VALUES ('" + id + "', " + quoted(name) + ", " + kind + ", " +
         std::to_string(deleted) + ")");
    return id;
  }
  void member(const std::string& album_id, const std::string& asset_id, int present = 1) {
    exec("INSERT INTO album_members (album_id, asset_hash, present) SELECT '" + album_id + "', original_hash, " +
         std::to_string(present) + " FROM assets WHERE id = '" + asset_id + "'");
  }
  static std::string quoted(const std::optional<std::string>& text) {
    if (!text) return "NULL";
    std::string out = "'";
    for (char ch : *text) out += ch == '\'' ? std::string("''") : std::string(1, ch);
    return out + "'";
  }
  SearchResults run(const std::string& query) {
    auto results = search_query_run(library(), query);
    EXPECT_TRUE(results) << query << ": " << results.error();
    return results ? std::move(*results) : SearchResults{};
  }
  static std::vector<std::string> ids(const SearchResults& results) {
    std::vector<std::string> out;
    for (const AssetRow& row : results.photos.rows) out.push_back(row.id.to_string());
    return out;
  }
  static std::vector<Named> people_of(const SearchResults& r) {
    std::vector<Named> out;
    for (const auto& hit : r.people) out.push_back({hit.name, hit.face_count});
    return out;
  }
  static std::vector<Named> places_of(const SearchResults& r) {
    std::vector<Named> out;
    for (const auto& hit : r.places) out.push_back({hit.place, hit.asset_count});
    return out;
  }
  static std::vector<Named> albums_of(const SearchResults& r) {
    std::vector<Named> out;
    for (const auto& hit : r.albums) out.push_back({hit.name, hit.asset_count});
    return out;
  }
  // The photos as the plain statement ranks them.
  std::vector<std::string> ranked(const std::string& query) {
    const std::string expression = fts_match_expression(search_trim(query));
    if (expression.empty()) return {};
    return texts("SELECT a.id FROM assets_fts JOIN assets_fts_map m ON m.fts_rowid = assets_fts.rowid "
                 "JOIN assets a ON a.id = m.asset_id WHERE assets_fts MATCH " + quoted(expression) +
                 " AND a.deleted_at IS NULL ORDER BY bm25(assets_fts) ASC, a.id ASC LIMIT 12");
  }

  int assets_ = 0;
};

bool operator==(const Named& a, const Named& b) { return a.name == b.name && a.count == b.count; }
std::ostream& operator<<(std::ostream& out, const Named& n) { return out << n.name << ":" << n.count; }

TEST_F(SearchQuery, BlankQueriesAnswerEmptyGroups) {
  photo("sun.jpg", "Sun City");
  person("Sunny");
  album("Sun");
  for (const char* query : {"", " \t", "\u00a0"}) {
    const Json json = search_results_to_json(run(query));
    EXPECT_EQ(json, (Json{{"photos", {{"rows", Json::array()}, {"next_cursor", nullptr}, {"thumbs", Json::object()}}},
                          {"people", Json::array()}, {"places", Json::array()}, {"albums", Json::array()},
                          {"files", Json::object()}}))
        << query;
  }
}

TEST_F(SearchQuery, LongQueriesAndNulsAnswerLikeWhatTheyAreCutTo) {
  const std::string sunset = photo("sun set.jpg", "Sun Set");
  person("sun");
  EXPECT_EQ(ids(run(std::string("sun\0set", 7))), std::vector<std::string>{sunset}) << "a NUL is text, not an error";
  std::string many = "sun set";
  for (int i = 0; i < 50'000; ++i) many += " w";
  const SearchResults cut = run(many);
  EXPECT_EQ(search_results_to_json(cut), search_results_to_json(run(std::string(search_query_bound(many)))));
  EXPECT_TRUE(cut.photos.rows.empty()) << "the kept words must all match";
  EXPECT_EQ(ids(run(std::string(search_query_bound(many)).substr(0, 7))), std::vector<std::string>{sunset});
}

TEST_F(SearchQuery, PhotosHoldEveryPieceAsAPrefixInAnyText) {
  const std::string place = photo("sunset.jpg", "New York");
  FtsTexts ocr;
  ocr.ocr_text = "YORK harbour";
  const std::string split = photo("a/b/new.jpg", std::nullopt, 5, std::nullopt, ocr);
  photo("newark.jpg", "New York", 6, 100);  // in the trash
  FtsTexts words;
  words.tag_text = "android notebook";
  words.person_names = "Chloé";
  const std::string tagged = photo("its.jpg", std::nullopt, std::nullopt, std::nullopt, words);

  const SearchResults both = run("  new york ");
  auto found = ids(both);
  std::sort(found.begin(), found.end());
  std::vector<std::string> expected{place, split};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
  EXPECT_EQ(both.photos.next_cursor, std::nullopt);
  ASSERT_EQ(both.files.size(), 2u);
  for (const auto& [id, file] : both.files) {
    EXPECT_EQ(file, id.to_string() == split ? (FileInfo{"new.jpg", "a/b"}) : (FileInfo{"sunset.jpg", ""}));
  }

  EXPECT_EQ(ids(run("AND NOT")), std::vector<std::string>{tagged}) << "operators are words";
  EXPECT_EQ(ids(run("chloe")), std::vector<std::string>{tagged}) << "the index folds accents";
  EXPECT_EQ(ids(run("new-york")), std::vector<std::string>{place}) << "one phrase: the words side by side";
  for (const char* only_marks : {"*", "\"", "' ( ) *", "\"\"*"}) {
    const SearchResults none = run(only_marks);
    EXPECT_TRUE(none.photos.rows.empty()) << only_marks;
    EXPECT_TRUE(none.people.empty() && none.places.empty() && none.albums.empty()) << only_marks;
  }
}

// The index splits words at an apostrophe; a typed word is split where the index splits it.
TEST_F(SearchQuery, ApostrophesSplitTypedWordsAsTheIndexSplitsStoredOnes) {
  const std::string aquila = photo("Cafe d'Anna.jpg", "L'Aquila, Italy");
  const std::string shmuel = photo("IMG_1.jpg", "Giv'at Shmuel, Israel");
  FtsTexts ocr;
  ocr.ocr_text = "JOE'S DINER";
  const std::string joes = photo("IMG_2.jpg", std::nullopt, std::nullopt, std::nullopt, ocr);
  FtsTexts plain;
  plain.ocr_text = "its joes";
  photo("its.jpg", std::nullopt, std::nullopt, std::nullopt, plain);
  const struct {
    const char* typed;
    std::string found;
  } cases[] = {
      {"L'Aquila", aquila}, {"l'aquila italy", aquila}, {"L'Aq", aquila},       {"d'Anna", aquila},
      {"Cafe d'Anna", aquila}, {"Cafe d'Anna.jpg", aquila}, {"Giv'at Shmuel", shmuel}, {"giv'at", shmuel},
      {"Joe's", joes},       {"joe's diner", joes},       {"Joe’s", joes},
  };
  for (const auto& c : cases) EXPECT_EQ(ids(run(c.typed)), std::vector<std::string>{c.found}) << c.typed;
  EXPECT_TRUE(run("it's").photos.rows.empty()) << "\"it's\" is two words, not \"its\"";
}

TEST_F(SearchQuery, TwelvePhotosAtMostTiesByIdAndACursorOnlyWhenFull) {
  std::vector<std::string> twins;
  for (int i = 0; i < 11; ++i) twins.push_back(photo("twin.jpg", std::nullopt, 1000 + i));
  std::sort(twins.begin(), twins.end());
  const SearchResults eleven = run("twin");
  EXPECT_EQ(ids(eleven), twins);
  EXPECT_EQ(eleven.photos.next_cursor, std::nullopt);

  for (int i = 0; i < 3; ++i) twins.push_back(photo("twin.jpg"));
  std::sort(twins.begin(), twins.end());
  const SearchResults full = run("twin");
  twins.resize(12);
  EXPECT_EQ(ids(full), twins);
  const AssetRow& last = full.photos.rows.back();
  EXPECT_EQ(full.photos.next_cursor,
            (last.capture_time ? std::to_string(*last.capture_time) : std::string()) + "|" + twins.back());
  EXPECT_EQ(full.files.size(), 12u);
}

TEST_F(SearchQuery, NameGroupsFollowTheirRules) {
  const std::string live = photo("x.jpg", "Paris");
  const std::string trashed = photo("y.jpg", "Paris", std::nullopt, 9);
  photo("z.jpg", "paris");
  photo("w.jpg", "100% Paris_");
  photo("v.jpg", "1000 Parisx");
  const std::string elodie = person("Élodie Paris");
  faces(elodie, trashed, 2);
  faces(person("Paris Hilton"), live, 2);
  person("Paris Hidden", 1);
  person("Paris Merged", 0, 1);
  person(std::nullopt);
  const std::string trip = album("Paris trip");
  member(trip, live);
  member(trip, trashed);
  member(album("Paris gone", "'manual'", 1), live);
  const std::string smart = album("Paris rule", "NULL");
  member(smart, live, 0);

  const SearchResults paris = run("PARIS");
  EXPECT_EQ(people_of(paris), (std::vector<Named>{{"Paris Hilton", 2}, {"Élodie Paris", 2}}));
  EXPECT_EQ(places_of(paris), (std::vector<Named>{{"100% Paris_", 1}, {"1000 Parisx", 1}, {"Paris", 1}, {"paris", 1}}));
  EXPECT_EQ(albums_of(paris), (std::vector<Named>{{"Paris trip", 2}, {"Paris rule", 0}}));
  EXPECT_EQ(paris.albums[1].kind, "manual");

  // A name typed as stored is found in any case, accents included.
  for (const char* typed : {"Élodie", "élodie", "ÉLODIE", " élODie paRIS "}) {
    EXPECT_EQ(people_of(run(typed)), (std::vector<Named>{{"Élodie Paris", 2}})) << typed;
  }
  EXPECT_TRUE(run("elodie").people.empty()) << "accents are compared, not folded";
  EXPECT_EQ(places_of(run("%")), (std::vector<Named>{{"100% Paris_", 1}}));
  EXPECT_EQ(places_of(run("_")), (std::vector<Named>{{"100% Paris_", 1}}));
}

// The photos of a place are found by its country's name in any language of the interface (its
// search text); the places group lists the place for those names as well.
TEST_F(SearchQuery, PlacesAreListedByTheirCountrysNameInEveryLanguage) {
  photo("a.jpg", "Berlin, Germany");
  photo("b.jpg", "Berlin, Germany");
  photo("c.jpg", "Germany");
  photo("d.jpg", "Cilaos, France");
  photo("e.jpg", "Germany Street, Ireland");
  for (const char* typed : {"Deutschland", "deutsch", "ALLEMAGNE", "ドイツ"}) {
    EXPECT_EQ(places_of(run(typed)), (std::vector<Named>{{"Berlin, Germany", 2}, {"Germany", 1}})) << typed;
  }
  EXPECT_EQ(places_of(run("Germany")),
            (std::vector<Named>{{"Berlin, Germany", 2}, {"Germany", 1}, {"Germany Street, Ireland", 1}}));
  EXPECT_EQ(places_of(run("Frankreich")), (std::vector<Named>{{"Cilaos, France", 1}}));
}

// Places are counted per place, by triggers, before their names are compared; the answer is that
// of comparing every asset's place, through any changes.
TEST_F(SearchQuery, PlacesAnswerWhatComparingEveryAssetsPlaceAnswers) {
  const char* const places[] = {"Zürich", "ZÜRICH", "zürich", "Paris", "paris", "100% Paris_", "Über", "a"};
  for (int i = 0; i < 60; ++i) {
    photo("p" + std::to_string(i) + ".jpg", places[i * 7 % 8], std::nullopt,
          i % 9 == 0 ? std::optional<std::int64_t>(5) : std::nullopt);
  }
  photo("none.jpg");
  auto row_by_row = [&](const std::string& query) {
    auto c = connection();
    EXPECT_TRUE(search_functions_register(*c));
    auto statement = c->prepare(
        "SELECT place, COUNT(*) AS asset_count FROM assets WHERE place IS NOT NULL "
        "AND search_lower(place) LIKE ?1 ESCAPE '\\' AND deleted_at IS NULL "
        "GROUP BY place ORDER BY asset_count DESC, place ASC LIMIT 12");
    EXPECT_TRUE(statement && statement->bind_text(1, db::like_contains(search_lower(search_trim(query)))));
    std::vector<Named> out;
    while (statement->step().value()) out.push_back({statement->column_text(0), statement->column_int64(1)});
    return out;
  };
  auto expect_row_by_row = [&](const char* when) {
    for (const char* query : {"zü", "ZÜ", "ür", "PAR", "%", "_", "a", "über", "x"}) {
      EXPECT_EQ(places_of(run(query)), row_by_row(query)) << when << ": " << query;
    }
  };
  expect_row_by_row("imported");
  // The kept numbers follow trash, restores, moves and purges in any order.
  std::mt19937 random(29);
  for (int step = 0; step < 200; ++step) {
    const std::string place = random() % 5 == 0 ? "NULL" : "'" + std::string(places[random() % 8]) + "'";
    const std::string some = "(SELECT id FROM assets ORDER BY id LIMIT 1 OFFSET " + std::to_string(random() % 50) + ")";
    switch (random() % 4) {
      case 0:
        exec("UPDATE assets SET deleted_at = " + std::string(random() % 2 == 0 ? "NULL" : "9") + " WHERE id = " + some);
        break;
      case 1:
        exec("UPDATE assets SET place = " + place + " WHERE id = " + some);
        break;
      case 2:
        exec("DELETE FROM assets WHERE id = " + some);
        break;
      default:
        photo("more" + std::to_string(step) + ".jpg", places[random() % 8], std::nullopt,
              random() % 3 == 0 ? std::optional<std::int64_t>(5) : std::nullopt);
        break;
    }
    if (step % 25 == 0) expect_row_by_row("changed");
  }
  expect_row_by_row("changed");
}

TEST_F(SearchQuery, EveryPrefixOfARealQueryAnswersItsGroups) {
  const std::vector<std::string> places{"New York", "Newport", "New Delhi", "Nevada"};
  std::vector<std::string> people;
  for (int i = 0; i < 14; ++i) people.push_back(person("Ned " + std::string(1, static_cast<char>('A' + i))));
  for (int i = 0; i < 40; ++i) {
    FtsTexts texts;
    texts.exif_text = i % 3 == 0 ? "Nikon New body" : "Canon";
    texts.person_names = i % 4 == 0 ? "Ned A" : "";
    const std::string id = photo("IMG_" + std::to_string(i) + ".jpg", places[static_cast<std::size_t>(i) % places.size()],
                                 i % 5 == 0 ? std::nullopt : std::optional<std::int64_t>(i),
                                 i % 7 == 0 ? std::optional<std::int64_t>(1) : std::nullopt, texts);
    faces(people[static_cast<std::size_t>(i) % people.size()], id, 1 + i % 3);
  }
  for (int i = 0; i < 13; ++i) album("New trip " + std::to_string(i));

  const std::string real = "New York Ned";
  for (std::size_t n = 1; n <= real.size(); ++n) {
    const std::string prefix = real.substr(0, n);
    const SearchResults results = run(prefix);
    EXPECT_EQ(ids(results), ranked(prefix)) << prefix;
    EXPECT_EQ(results.photos.next_cursor.has_value(), results.photos.rows.size() == 12) << prefix;
    EXPECT_EQ(results.files.size(), results.photos.rows.size()) << prefix;
    const std::string needle = search_lower(search_trim(prefix));
    const auto expect_group = [&](const std::vector<Named>& all, const std::vector<Named>& got, const char* group) {
      std::vector<Named> want;
      for (const Named& named : all) {
        if (search_lower(named.name).find(needle) != std::string::npos) want.push_back(named);
      }
      std::sort(want.begin(), want.end(), [](const Named& a, const Named& b) {
        return a.count != b.count ? a.count > b.count : a.name < b.name;
      });
      if (want.size() > 12) want.resize(12);
      EXPECT_EQ(got, want) << group << " for " << prefix;
    };
    std::vector<Named> all_people;
    for (std::size_t i = 0; i < people.size(); ++i) {
      all_people.push_back({"Ned " + std::string(1, static_cast<char>('A' + i)),
                            count("SELECT COUNT(*) FROM faces WHERE person_id = '" + people[i] + "'")});
    }
    expect_group(all_people, people_of(results), "people");
    std::vector<Named> all_places;
    for (const std::string& place : places) {
      all_places.push_back({place, count("SELECT COUNT(*) FROM assets WHERE deleted_at IS NULL AND place = '" + place + "'")});
    }
    expect_group(all_places, places_of(results), "places");
    std::vector<Named> all_albums;
    for (int i = 0; i < 13; ++i) all_albums.push_back({"New trip " + std::to_string(i), 0});
    expect_group(all_albums, albums_of(results), "albums");
  }
}

}  // namespace
}  // namespace quillory
