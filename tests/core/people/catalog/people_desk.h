/*
 * Opens a catalogue in a temporary directory and offers SQL helpers to fill and read it. The
 * helpers insert rows straight into the tables, past the journal, so the outbox shows what the
 * edits made through desk() put there. A test can use one catalogue as its fixture and hold
 * another as a second computer.
 */
#pragma once
// A migrated catalogue with a clock the test sets and a device id, for the people edits and
// queries; rows are built with the short numbered ids of the people tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/text_index/text_index.h"
#include "core/library/catalog.h"
#include "core/oplog/op.h"
#include "core/people/catalog/person_edits.h"
#include "tests/core/library/catalog_test_db.h"
#include "tests/core/oplog/oplog_test_db.h"
#include "tests/core/people/graph/people_catalogue.h"
#include "tests/support/temp_dir.h"

namespace quillory::testing {

inline constexpr std::int64_t kEditTime = 1'700'000'000'000;

// One computer's catalogue.
class DeskCatalogue {
 public:
  // A constructor cannot use ASSERT, so a failed opening is recorded with ADD_FAILURE and pool_
  // stays empty, which the destructor allows for.
  DeskCatalogue() {
    auto opened = catalog_initialize(dir_ / "catalog.db");
    if (!opened) ADD_FAILURE() << opened.error().message();
    if (opened) pool_.emplace(std::move(*opened));
  }
  ~DeskCatalogue() {
    if (pool_) pool_->close();
  }

  db::Pool& pool() { return *pool_; }
  PeopleDesk desk() { return PeopleDesk{*pool_, JournalClock{clock_, device_}}; }
  const std::filesystem::path& dir() const { return dir_.path(); }

  void exec(std::string_view sql) {
    auto c = pool_->acquire();
    ASSERT_TRUE(c);
    exec_ok(**c, sql);
  }
  std::vector<std::string> texts(std::string_view sql) {
    auto c = pool_->acquire();
    EXPECT_TRUE(c);
    return c ? column_texts(**c, sql) : std::vector<std::string>{};
  }
  // The first column of the first row; "NULL" for NULL, "" without a row.
  std::string text_of(std::string_view sql) {
    // As a scalar subquery the statement gives its first row, and both a NULL and a missing row
    // become the text NULL.
    const auto all = texts("SELECT IFNULL((" + std::string(sql) + "), 'NULL')");
    return all.empty() ? "" : all.front();
  }
  // The extra strings are pasted in as they are and need their leading comma, such as ", hidden"
  // with ", 1". Both times are 1, so an edit stamped kEditTime shows.
  void add_person(int n, std::optional<std::string> name = std::nullopt, std::string_view extra_columns = "",
                  std::string_view extra_values = "") {
    exec("INSERT INTO people (id, name, created_at, updated_at" + std::string(extra_columns) + ") VALUES ('" +
         person(n) + "', " + quoted(name) + ", 1, 1" + std::string(extra_values) + ")");
  }
  // A photo with a full-text entry; its hash is the number repeated.
  void add_asset(int n) {
    // Room for two hex digits and the terminator, which fits numbers up to 255; 2 gives 02,
    // repeated 32 times for a 32-byte hash.
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", n);
    std::string hash;
    for (int i = 0; i < 32; ++i) hash += hex;
    exec("INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at) VALUES ('" + asset(n) +
         "', 'photo', 'a.jpg', x'" + hash + "', 'a.jpg', 0)");
    auto c = pool_->acquire();
    ASSERT_TRUE(c);
    FtsTexts texts;
    texts.filename = asset(n) + ".jpg";
    ASSERT_TRUE(fts_row_upsert(**c, *Uuid::parse(asset(n)), texts));
  }
  // Passing 0 for on leaves the face with nobody. The box values are exact binary fractions and
  // compare equal after reading.
  void add_face(int n, int asset_n, int on) {
    exec("INSERT INTO faces (id, asset_id, person_id, bbox_x, bbox_y, bbox_w, bbox_h, quality) VALUES ('" + face(n) +
         "', '" + asset(asset_n) + "', " + (on ? "'" + person(on) + "'" : std::string("NULL")) +
         ", 0.25, 0.5, 0.125, 0.125, 0.9)");
  }
  std::string names_of(int asset_n) {
    return text_of("SELECT person_names FROM assets_fts_map WHERE asset_id = '" + asset(asset_n) + "'");
  }
  std::vector<std::string> outbox_fields() {
    std::vector<std::string> fields;
    for (const std::string& line : texts("SELECT op_json FROM sync_outbox ORDER BY id")) {
      fields.emplace_back(op_field_name(op_from_json(line)->field));
    }
    return fields;
  }

  // Set five seconds past kEditTime, so the time passed to an edit can be told from the clock's.
  FixedClock clock_{kEditTime + 5'000};
  Uuid device_ = Uuid::new_v4();

 private:
  // Declared before pool_, so the pool is destroyed first and the directory after it.
  TempDir dir_;
  std::optional<db::Pool> pool_;
};

class PeopleDeskTest : public ::testing::Test, public DeskCatalogue {};

inline Uuid id_of(const std::string& text) { return *Uuid::parse(text); }

}  // namespace quillory::testing
