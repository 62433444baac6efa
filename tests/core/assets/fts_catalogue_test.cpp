// After any sequence of imports, renames, person and album changes, trash, restore and purge, the
// full-text map holds what the catalogue says of every asset, and the index what the map says.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/db/transaction.h"
#include "core/assets/asset_mutations.h"
#include "core/assets/asset_purge.h"
#include "core/people/graph/person_names.h"
#include "core/text_index/text_index.h"
#include "tests/core/assets/fts_index_check.h"
#include "tests/core/assets/open_library_fixture.h"

namespace quillory {
namespace {

using testing::hash_of;

class FtsCatalogue : public testing::OpenLibraryTest {
 protected:
  std::string pick(const std::vector<std::string>& from) { return from[random_() % from.size()]; }
  std::string words() {
    static const std::vector<std::string> vocabulary = {"beach", "Åsa", "Zoë", "\"q\"", "NEAR", "(x)", "oslo", ""};
    std::string out;
    for (int n = static_cast<int>(random_() % 3); n > 0; --n) out += pick(vocabulary) + " ";
    return out;
  }
  Uuid id_of(const std::string& text) { return *Uuid::parse(text); }

  // What the catalogue says each indexed asset's texts are, beside the map as it is.
  void expect_map_matches_catalogue() {
    std::map<std::string, std::string> expected;
    auto c = connection();
    for (const std::string& id : testing::column_texts(*c, "SELECT id FROM assets ORDER BY id")) {
      const std::string filename = testing::column_texts(*c, "SELECT filename FROM assets WHERE id = '" + id + "'")[0];
      std::string names;
      for (const std::string& name : testing::column_texts(*c, "SELECT p.name FROM faces f JOIN people p ON "
                                                               "p.id = f.person_id WHERE f.asset_id = '" + id +
                                                               "' AND p.name IS NOT NULL ORDER BY f.id")) {
        names += (names.empty() ? "" : " ") + name;
      }
      expected[id] = filename + "|" + exif_[id] + "|" + names + "|" + ocr_[id];
    }
    std::map<std::string, std::string> actual;
    for (const std::string& row : testing::column_texts(
             *c, "SELECT asset_id || '=' || filename || '|' || exif_text || '|' || person_names || '|' || ocr_text "
                 "FROM assets_fts_map WHERE place = '' AND tag_text = ''")) {
      actual[row.substr(0, 36)] = row.substr(37);
    }
    EXPECT_EQ(testing::query_int(*c, "SELECT COUNT(*) FROM assets_fts_map"), static_cast<std::int64_t>(actual.size()));
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(testing::fts_index_differences(*c), 0);
  }

  std::mt19937 random_{2026};
  std::map<std::string, std::string> exif_;
  std::map<std::string, std::string> ocr_;
};

TEST_F(FtsCatalogue, ARandomSequenceOfChangesKeepsIndexMapAndCatalogueInStep) {
  std::vector<std::string> assets;
  std::vector<std::string> people;
  std::vector<std::string> albums;
  int made = 0;
  for (int step = 0; step < 600; ++step) {
    if (step % 60 == 59) expect_map_matches_catalogue();
    const unsigned kind = assets.empty() ? 0 : random_() % 12;
    std::optional<db::PooledConnection> held(connection());
    db::PooledConnection& c = *held;
    if (kind <= 1) {  // an import: the row and its entry in one transaction
      const std::string id = Uuid::new_v4().to_string();
      const std::string filename = "f" + std::to_string(++made) + " " + words() + ".jpg";
      exif_[id] = words();
      auto tx = db::Transaction::begin(*c).value();
      testing::exec_ok(tx.connection(), "INSERT INTO assets (id, kind, original_path, original_hash, filename, "
                                        "imported_at) VALUES ('" + id + "', 'photo', 'p" + std::to_string(made) +
                                        ".jpg', x'" + hash_of(static_cast<std::uint8_t>(made)).to_hex() + "', '" +
                                        filename + "', 1)");
      ASSERT_TRUE(fts_row_upsert(tx.connection(), id_of(id), FtsTexts{filename, std::nullopt, exif_[id], "", "", ""}));
      ASSERT_TRUE(tx.commit());
      assets.push_back(id);
    } else if (kind == 2) {  // the file found under another name
      const std::string id = pick(assets);
      const std::string filename = "renamed " + words() + ".jpg";
      testing::exec_ok(*c, "UPDATE assets SET filename = '" + filename + "' WHERE id = '" + id + "'");
      ASSERT_TRUE(fts_row_update(*c, id_of(id), [&](FtsTexts& t) { t.filename = filename; }));
    } else if (kind == 3 || people.empty()) {  // a person, named or not
      people.push_back(Uuid::new_v4().to_string());
      const std::string name = random_() % 3 == 0 ? "NULL" : "'" + words() + "P" + std::to_string(step) + "'";
      testing::exec_ok(*c, "INSERT INTO people (id, name) VALUES ('" + people.back() + "', " + name + ")");
    } else if (kind == 4) {  // naming or renaming a person
      const std::string person = pick(people);
      testing::exec_ok(*c, "UPDATE people SET name = 'N" + std::to_string(step) + " " + words() + "' WHERE id = '" +
                               person + "'");
      ASSERT_TRUE(person_names_refresh_of_person(*c, id_of(person)));
    } else if (kind == 5) {  // a face found on an asset, with or without a person
      const std::string asset = pick(assets);
      const std::string person = random_() % 4 == 0 ? "NULL" : "'" + pick(people) + "'";
      testing::exec_ok(*c, "INSERT INTO faces (id, asset_id, person_id) VALUES ('" + Uuid::new_v4().to_string() +
                               "', '" + asset + "', " + person + ")");
      ASSERT_TRUE(person_names_refresh_fts(*c, std::vector{asset}));
    } else if (kind == 6) {  // merging one person into another
      const std::string from = pick(people);
      const std::string into = pick(people);
      const auto touched = testing::column_texts(*c, "SELECT DISTINCT asset_id FROM faces WHERE person_id = '" + from + "'");
      testing::exec_ok(*c, "UPDATE faces SET person_id = '" + into + "' WHERE person_id = '" + from + "'");
      if (from != into) testing::exec_ok(*c, "UPDATE people SET retired = 1 WHERE id = '" + from + "'");
      for (const std::string& asset : touched) ASSERT_TRUE(person_names_refresh_fts(*c, std::vector{asset}));
    } else if (kind == 7) {  // albums come and go and gain members; no indexed text changes
      if (albums.empty() || random_() % 2 == 0) {
        albums.push_back(Uuid::new_v4().to_string());
        testing::exec_ok(*c, "INSERT INTO albums (id, name, kind) VALUES ('" + albums.back() + "', '" + words() +
                                 "', 'manual')");
      }
      testing::exec_ok(*c, "INSERT OR REPLACE INTO album_members (album_id, asset_hash, present) SELECT '" +
                               pick(albums) + "', original_hash, 1 FROM assets WHERE id = '" + pick(assets) + "'");
      testing::exec_ok(*c, "UPDATE albums SET name = '" + words() + "', deleted = " + std::to_string(random_() % 2) +
                               " WHERE id = '" + pick(albums) + "'");
    } else if (kind == 8) {
      const std::vector<Uuid> ids{id_of(pick(assets))};
      ASSERT_TRUE(random_() % 2 == 0 ? assets_soft_delete(library(), ids) : assets_restore(library(), ids));
    } else if (kind == 9) {  // recognised text
      const std::string asset = pick(assets);
      ocr_[asset] = words();
      ASSERT_TRUE(fts_set_ocr_text(*c, id_of(asset), ocr_[asset]));
    } else {
      const std::string asset = pick(assets);
      held.reset();  // the purge takes connections of its own
      ASSERT_TRUE(assets_purge(library(), std::vector<Uuid>{id_of(asset)}));
      assets.erase(std::find(assets.begin(), assets.end(), asset));
      exif_.erase(asset);
      ocr_.erase(asset);
    }
  }
  EXPECT_GT(count("SELECT COUNT(*) FROM assets_fts_map WHERE person_names <> ''"), 0);
  expect_map_matches_catalogue();
}

}  // namespace
}  // namespace quillory
