#pragma once
// A migrated catalogue for the people tests, with short readable ids: person(3) is
// "00000000-0000-4000-8000-000000000003", so ids compare in the order of their numbers.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/pool.h"
#include "core/text_index/text_index.h"
#include "core/library/catalog.h"
#include "tests/core/library/catalog_test_db.h"
#include "tests/support/temp_dir.h"

namespace quillory::testing {

inline std::string numbered_id(char prefix, int n) {
  char text[40];
  std::snprintf(text, sizeof text, "%c0000000-0000-4000-8000-%012d", prefix, n);
  return text;
}
inline std::string person(int n) { return numbered_id('0', n); }
inline std::string face(int n) { return numbered_id('f', n); }
inline std::string asset(int n) { return numbered_id('a', n); }
inline std::string quoted(const std::optional<std::string>& text) { return text ? "'" + *text + "'" : "NULL"; }

struct PersonRow {
  int n;
  std::optional<std::string> name;
  std::optional<int> merged_into;
  bool deleted = false;
  bool retired = false;
};

class PeopleCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = catalog_initialize(dir_ / "catalog.db");
    ASSERT_TRUE(opened) << opened.error().message();
    pool_.emplace(std::move(*opened));
    auto taken = pool_->acquire();
    ASSERT_TRUE(taken);
    connection_.emplace(std::move(*taken));
  }
  void TearDown() override {
    connection_.reset();
    if (pool_) pool_->close();
  }

  db::Connection& c() { return **connection_; }
  void exec(std::string_view sql) { exec_ok(c(), sql); }
  std::vector<std::string> texts(std::string_view sql) { return column_texts(c(), sql); }
  std::string text(std::string_view sql) {
    const auto all = texts(sql);
    return all.empty() ? "" : all.front();
  }

  void add_person(const PersonRow& row) {
    exec("INSERT INTO people (id, name, merged_into, deleted, retired, created_at, updated_at) VALUES ('" +
         person(row.n) + "', " + quoted(row.name) + ", " +
         quoted(row.merged_into ? std::optional(person(*row.merged_into)) : std::nullopt) + ", " +
         std::to_string(row.deleted) + ", " + std::to_string(row.retired) + ", 1, 1)");
  }

  // A photo row, with a full-text entry unless told otherwise.
  void add_asset(int n, bool indexed = true) {
    const std::string id = asset(n);
    exec("INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at) VALUES ('" + id +
         "', 'photo', '" + id + ".jpg', randomblob(32), '" + id + ".jpg', 0)");
    if (!indexed) return;
    FtsTexts texts;
    texts.filename = id + ".jpg";
    ASSERT_TRUE(fts_row_upsert(c(), *Uuid::parse(id), texts));
  }

  // `on`: the face's person_id, `assigned`: its assigned_person_id (0 for NULL in both).
  void add_face(int n, int asset_n, int on, int assigned = 0) {
    const auto id_or_null = [](int p) { return p == 0 ? std::string("NULL") : "'" + person(p) + "'"; };
    exec("INSERT INTO faces (id, asset_id, person_id, assigned_person_id) VALUES ('" + face(n) + "', '" +
         asset(asset_n) + "', " + id_or_null(on) + ", " + id_or_null(assigned) + ")");
  }

  // "person_id assigned_person_id" of the face, each as its person number or "-" for NULL.
  std::string face_state(int n) {
    const std::string row = text("SELECT IFNULL(person_id, '-') || ' ' || IFNULL(assigned_person_id, '-') FROM faces "
                                 "WHERE id = '" + face(n) + "'");
    const auto number = [](std::string part) {
      return part == "-" ? part : std::to_string(std::stoi(part.substr(24)));
    };
    const auto space = row.find(' ');
    return number(row.substr(0, space)) + " " + number(row.substr(space + 1));
  }

  // The person names indexed for the asset, or "none" without a full-text entry.
  std::string names_of(int asset_n) {
    const auto found = texts("SELECT person_names FROM assets_fts_map WHERE asset_id = '" + asset(asset_n) + "'");
    return found.empty() ? "none" : found.front();
  }

  // Ids that match the index: an entry whose indexed words are out of step with the map would
  // not be found by its person names.
  std::vector<std::string> matching(std::string_view words) {
    return texts("SELECT m.asset_id FROM assets_fts f JOIN assets_fts_map m ON m.fts_rowid = f.rowid "
                 "WHERE assets_fts MATCH 'person_names : " + std::string(words) + "' ORDER BY m.asset_id");
  }

  TempDir dir_;
  std::optional<db::Pool> pool_;
  std::optional<db::PooledConnection> connection_;
};

}  // namespace quillory::testing
