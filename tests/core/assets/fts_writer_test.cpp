// The full-text index writer keeps the contentless index and its verbatim map in step.
#include "core/text_index/text_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/core/assets/fts_index_check.h"
#include "tests/core/assets/open_library_fixture.h"

namespace quillory {
namespace {

using testing::exec_ok;
using testing::query_int;

class FtsWriter : public testing::OpenLibraryTest {
 protected:
  void SetUp() override {
    OpenLibraryTest::SetUp();
    taken_.emplace(connection());
  }
  void TearDown() override {
    taken_.reset();
    OpenLibraryTest::TearDown();
  }
  db::Connection& c() { return ***taken_; }
  std::int64_t on_c(const std::string& sql) { return query_int(c(), sql); }
  std::int64_t matches(const std::string& query) {
    return on_c("SELECT COUNT(*) FROM assets_fts WHERE assets_fts MATCH '" + query + "'");
  }
  std::int64_t rowid_of(const Uuid& id) {
    return on_c("SELECT fts_rowid FROM assets_fts_map WHERE asset_id = '" + id.to_string() + "'");
  }
  std::int64_t index_differences() { return testing::fts_index_differences(c()); }
  Uuid asset(const std::string& filename, const char* place = "NULL") {
    const Uuid id = Uuid::new_v4();
    exec_ok(c(), "INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at, place) VALUES ('" +
                     id.to_string() + "', 'photo', '" + id.to_string() + "', randomblob(32), '" + filename + "', 1, " +
                     place + ")");
    return id;
  }
  std::optional<std::optional<db::PooledConnection>> taken_;
};

TEST_F(FtsWriter, UpsertsKeepTheirRowidAndReplaceTheirWords) {
  const Uuid a = Uuid::new_v4();
  const Uuid b = Uuid::new_v4();
  ASSERT_TRUE(fts_row_upsert(c(), a, {"beach.jpg", std::nullopt, "Canon", "", "", ""}));
  ASSERT_TRUE(fts_row_upsert(c(), b, {"forest.jpg", "Oslo", "", "", "", ""}));
  EXPECT_EQ(rowid_of(a), 1);
  EXPECT_EQ(rowid_of(b), 2);
  EXPECT_EQ(on_c("SELECT COUNT(*) FROM assets_fts_map WHERE place = ''"), 1);

  ASSERT_TRUE(fts_row_upsert(c(), a, {"harbour.jpg", std::nullopt, "Nikon", "", "", ""}));
  EXPECT_EQ(rowid_of(a), 1);
  EXPECT_EQ(matches("beach"), 0);
  EXPECT_EQ(matches("canon"), 0);
  EXPECT_EQ(matches("harbour"), 1);

  // Characters that mean something to a query are indexed as plain words.
  ASSERT_TRUE(fts_row_upsert(c(), a, {"NEAR \"quoted\" (x*).jpg", std::nullopt, "", "", "", ""}));
  EXPECT_EQ(matches("quoted"), 1);
  EXPECT_EQ(matches("\"near\""), 1);

  // Removing the largest rowid frees it for the next entry; removing another leaves a gap.
  ASSERT_TRUE(fts_row_remove(c(), b));
  const Uuid c2 = Uuid::new_v4();
  ASSERT_TRUE(fts_row_upsert(c(), c2, {"new.jpg", std::nullopt, "", "", "", ""}));
  EXPECT_EQ(rowid_of(c2), 2);
  ASSERT_TRUE(fts_row_remove(c(), a));
  ASSERT_TRUE(fts_row_upsert(c(), Uuid::new_v4(), {"later.jpg", std::nullopt, "", "", "", ""}));
  EXPECT_EQ(on_c("SELECT MIN(fts_rowid) FROM assets_fts_map"), 2);
  EXPECT_TRUE(fts_row_remove(c(), Uuid::new_v4()));
  EXPECT_EQ(index_differences(), 0);
}

TEST_F(FtsWriter, DerivedTextsReachOnlyWhatTheyShould) {
  const Uuid unindexed = asset("dog.jpg", "'Bergen'");
  ASSERT_TRUE(fts_set_ocr_text(c(), unindexed, "STOP sign"));
  auto row = fts_row_load(c(), unindexed);
  ASSERT_TRUE(row && *row);
  EXPECT_EQ((*row)->texts, (FtsTexts{"dog.jpg", "Bergen", "", "", "STOP sign", ""}));

  // Later changes of the asset row do not reach the index through the derived texts.
  exec_ok(c(), "UPDATE assets SET filename = 'renamed.jpg' WHERE id = '" + unindexed.to_string() + "'");
  ASSERT_TRUE(fts_set_tag_text(c(), unindexed, "dog animal"));
  row = fts_row_load(c(), unindexed);
  EXPECT_EQ((*row)->texts, (FtsTexts{"dog.jpg", "Bergen", "", "", "STOP sign", "dog animal"}));

  // No asset: nothing written. No entry: person names are not indexed.
  ASSERT_TRUE(fts_set_tag_text(c(), Uuid::new_v4(), "cat"));
  const Uuid never = asset("never.jpg");
  auto updated = fts_row_update(c(), never, [](FtsTexts& t) { t.person_names = "Ada"; });
  ASSERT_TRUE(updated);
  EXPECT_FALSE(*updated);
  EXPECT_EQ(on_c("SELECT COUNT(*) FROM assets_fts_map"), 1);
  EXPECT_EQ(index_differences(), 0);
}

// A failure part-way (here the map refuses its update after the old words were subtracted)
// leaves the index and the map as they were, even outside any transaction of the caller.
TEST_F(FtsWriter, AFailedWriteLeavesIndexAndMapInStep) {
  const Uuid a = Uuid::new_v4();
  ASSERT_TRUE(fts_row_upsert(c(), a, {"beach.jpg", std::nullopt, "", "", "", ""}));
  exec_ok(c(), "CREATE TEMP TRIGGER refuse_map_update BEFORE UPDATE ON assets_fts_map BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto failed = fts_row_upsert(c(), a, {"harbour.jpg", std::nullopt, "", "", "", ""});
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().message().find("refused"), std::string::npos);
  EXPECT_FALSE(c().in_transaction());
  EXPECT_EQ(matches("beach"), 1);
  EXPECT_EQ(index_differences(), 0);
  exec_ok(c(), "DROP TRIGGER temp.refuse_map_update");
}

TEST_F(FtsWriter, ARandomSequenceKeepsIndexAndMapInStep) {
  std::mt19937 random(21);
  const std::vector<std::string> words = {"beach", "Ada", "Åsa", "\"q\"", "NEAR", "(x)", "*", "sunset", "Oslo", ""};
  auto text = [&] {
    std::string out;
    for (int n = static_cast<int>(random() % 4); n > 0; --n) out += words[random() % words.size()] + " ";
    return out;
  };
  std::vector<Uuid> ids;
  for (int i = 0; i < 12; ++i) ids.push_back(asset("f" + std::to_string(i) + ".jpg"));
  for (int step = 0; step < 400; ++step) {
    const Uuid& id = ids[random() % ids.size()];
    switch (random() % 5) {
      case 0:
        ASSERT_TRUE(fts_row_upsert(c(), id, {text(), std::nullopt, text(), text(), "", ""}));
        break;
      case 1:
        ASSERT_TRUE(fts_row_update(c(), id, [&](FtsTexts& t) { t.person_names = text(); }));
        break;
      case 2:
        ASSERT_TRUE(fts_set_ocr_text(c(), id, text()));
        break;
      case 3:
        ASSERT_TRUE(fts_set_tag_text(c(), id, text()));
        break;
      default:
        ASSERT_TRUE(fts_row_remove(c(), id));
    }
  }
  EXPECT_GT(on_c("SELECT COUNT(*) FROM assets_fts_map"), 0);
  EXPECT_EQ(index_differences(), 0);
  EXPECT_GT(on_c("SELECT COUNT(*) FROM temp.actual_terms"), 0) << "the comparison saw tokens";
}

}  // namespace
}  // namespace quillory
