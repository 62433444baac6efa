// The photos group picked from the index's unordered ranks answers exactly what the one ranked
// statement answers, whatever the ties and trashed rows.
#include "core/search/search_photos.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/text_index/text_index.h"
#include "core/assets/asset_purge.h"
#include "core/assets/asset_row.h"
#include "core/search/search_text.h"
#include "tests/core/assets/open_library_fixture.h"

namespace quillory {
namespace {

using testing::hash_of;

class SearchPhotosRanking : public testing::OpenLibraryTest {
 protected:
  // Every match ranked and joined before the limit, as one statement.
  std::vector<AssetRow> ranked_statement(std::string_view query, std::int64_t limit) {
    const std::string expression = fts_match_expression(search_trim(query));
    const library_sql::SqlParam params[] = {std::string_view(expression), limit};
    auto c = connection();
    auto rows = asset_rows_query(*c,
                                 "SELECT " + std::string(kAssetRowColumns) +
                                     ", bm25(assets_fts) AS rank FROM assets_fts JOIN assets_fts_map m ON m.fts_rowid = "
                                     "assets_fts.rowid JOIN assets a ON a.id = m.asset_id WHERE assets_fts MATCH ?1 AND "
                                     "a.deleted_at IS NULL ORDER BY rank ASC, a.id ASC LIMIT ?2",
                                 params);
    EXPECT_TRUE(rows) << rows.error().message();
    return rows ? *rows : std::vector<AssetRow>();
  }
};

TEST_F(SearchPhotosRanking, BoundedCandidatesAnswerWhatTheFullStatementAnswers) {
  std::mt19937 random(108);
  const std::vector<std::string> vocabulary = {"sun", "sunset", "sea", "Åsa", "canon", "can", "new", "york", "a"};
  auto words = [&](int most) {
    std::string out;
    for (int n = static_cast<int>(random() % static_cast<unsigned>(most)); n > 0; --n) {
      out += vocabulary[random() % vocabulary.size()] + " ";
    }
    return out;
  };
  {
    auto c = connection();
    for (int i = 0; i < 400; ++i) {
      const std::string id = Uuid::new_v4().to_string();
      // Half share one text, so ranks tie in large groups; the rest vary.
      const bool twin = i % 2 == 0;
      const std::string filename = twin ? "sun sea.jpg" : words(4) + ".jpg";
      testing::exec_ok(*c, "INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at, "
                           "capture_time, deleted_at) VALUES ('" + id + "', 'photo', 'p" + std::to_string(i) +
                           "', x'" + hash_of(static_cast<std::uint8_t>(i % 256)).to_hex() + (i < 256 ? "00" : "01") + "', 'f', 1, " +
                           std::to_string(i) + ", " + (random() % 5 == 0 ? "7" : "NULL") + ")");
      const FtsTexts texts{filename, std::nullopt, twin ? "" : words(3), "", twin ? "" : words(2), ""};
      ASSERT_TRUE(fts_row_upsert(*c, *Uuid::parse(id), texts));
    }
  }
  auto expect_ranked_statement = [&](const char* when) {
    for (const char* query : {"s", "su", "sun", "sun sea", "se", "c", "can", "canon", "new york", "a", "å", "zzz",
                              "s c n y a"}) {
      for (const std::int64_t limit : {1, 12, 300}) {
        auto found = search_photos(library(), query, limit);
        ASSERT_TRUE(found) << found.error().message();
        const std::vector<AssetRow> expected = ranked_statement(query, limit);
        EXPECT_EQ(found->rows, expected) << when << ": " << query << " limit " << limit;
        EXPECT_EQ(found->next_cursor.has_value(), static_cast<std::int64_t>(expected.size()) == limit) << query;
      }
    }
  };
  expect_ranked_statement("as imported");
  // Writes after the ranking's sizes were read: a rename, new person names, a purge, a restore
  // and a trash.
  {
    auto c = connection();
    const auto ids = testing::column_texts(*c, "SELECT id FROM assets ORDER BY id");
    ASSERT_TRUE(fts_row_update(*c, *Uuid::parse(ids[0]), [](FtsTexts& t) { t.filename = "sun sea sunset new.jpg"; }));
    ASSERT_TRUE(fts_row_update(*c, *Uuid::parse(ids[1]), [](FtsTexts& t) { t.person_names = "Sun Canon"; }));
    ASSERT_TRUE(asset_rows_delete(*c, *Uuid::parse(ids[2])));
    testing::exec_ok(*c, "UPDATE assets SET deleted_at = NULL WHERE id IN (SELECT id FROM assets WHERE deleted_at "
                         "IS NOT NULL LIMIT 10)");
    testing::exec_ok(*c, "UPDATE assets SET deleted_at = 9 WHERE id IN (SELECT id FROM assets WHERE deleted_at "
                         "IS NULL ORDER BY id LIMIT 30)");
  }
  expect_ranked_statement("after writes");
}

}  // namespace
}  // namespace quillory
