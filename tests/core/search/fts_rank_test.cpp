// Ranks computed from the kept entry sizes are the index's own bm25 ranks to the bit, and stay so
// as the index is written after the sizes were read.
#include "core/search/fts_rank.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/text_index/text_index.h"
#include "core/library/library.h"
#include "core/search/fts_doc_lengths.h"
#include "core/search/search_text.h"
#include "tests/core/assets/open_library_fixture.h"

namespace quillory {
namespace {

using Ranks = std::map<std::int64_t, double>;

class FtsRankTest : public testing::OpenLibraryTest {
 protected:
  void SetUp() override {
    OpenLibraryTest::SetUp();
    const std::vector<std::string> words = {"sun", "sunset", "sea", "new-york", "york", "canon", "5d", "a", "b"};
    auto c = connection();
    for (std::size_t i = 0; i < 90; ++i) {
      // Repeated words give instance counts above one; the lengths vary from 1 to a few dozen.
      std::string names;
      for (std::size_t n = 0; n < i % 7; ++n) names += words[(i * 3 + n) % words.size()] + " ";
      const FtsTexts texts{words[i % words.size()] + ".jpg",
                           i % 4 == 0 ? std::optional<std::string>("New York") : std::nullopt,
                           i % 3 == 0 ? "Canon EOS 5D" : "",
                           names,
                           i % 5 == 0 ? "sun\nsun sea\nA B" : "",
                           i % 2 == 0 ? "sea sunset" : ""};
      ids_.push_back(Uuid::new_v4());
      EXPECT_TRUE(fts_row_upsert(*c, ids_.back(), texts));
    }
  }

  Ranks engine_ranks(const std::string& expression) {
    auto c = connection();
    auto groups = fts_engine_rank_groups(*c, expression);
    EXPECT_TRUE(groups) << groups.error().message();
    return flat(groups ? *groups : std::vector<FtsRankGroup>());
  }

  // None when the ranks were not reproduced from the kept sizes. The matches are split among
  // three connections that read one snapshot.
  std::optional<Ranks> kept_ranks(const std::string& expression) {
    std::vector<db::PooledConnection> taken;
    std::vector<db::Connection*> scanners;
    for (int i = 0; i < 3; ++i) {
      taken.push_back(connection());
      testing::exec_ok(*taken.back(), "BEGIN");
      scanners.push_back(&*taken.back());
    }
    std::optional<std::vector<FtsRankGroup>> groups;
    auto done = with_fts_doc_lengths(scanners, catalog_db_path(library()), [&](const FtsDocLengths& lengths) {
      auto found = fts_rank_groups(scanners, expression, lengths);
      if (!found) return Status<LibraryError>(make_unexpected(found.error()));
      groups = *found;
      return Status<LibraryError>();
    });
    EXPECT_TRUE(done) << done.error().message();
    for (db::Connection* c : scanners) testing::exec_ok(*c, "ROLLBACK");
    if (!groups) return std::nullopt;
    for (std::size_t g = 1; g < groups->size(); ++g) EXPECT_LT((*groups)[g - 1].rank, (*groups)[g].rank);
    return flat(*groups);
  }

  void expect_engine_ranks() {
    for (const char* query : {"s", "su", "sun", "sea", "sun sea", "new-york", "new york sun", "y", "a b", "canon 5",
                              "a b s y", "zzz"}) {
      const std::string expression = fts_match_expression(query);
      const std::optional<Ranks> kept = kept_ranks(expression);
      ASSERT_TRUE(kept) << query;
      EXPECT_EQ(*kept, engine_ranks(expression)) << query;
    }
  }

  static Ranks flat(const std::vector<FtsRankGroup>& groups) {
    Ranks ranks;
    for (const FtsRankGroup& group : groups) {
      for (const std::int64_t rowid : group.rowids) EXPECT_TRUE(ranks.emplace(rowid, group.rank).second);
    }
    return ranks;
  }

  std::vector<Uuid> ids_;
};

TEST_F(FtsRankTest, KeptSizesGiveTheIndexRanksThroughWrites) {
  expect_engine_ranks();
  {
    auto c = connection();
    // A rename, new person names, recognised text, a removal, and the largest rowid given again.
    ASSERT_TRUE(fts_row_update(*c, ids_[1], [](FtsTexts& t) { t.filename = "sun sea sunset long name.jpg"; }));
    ASSERT_TRUE(fts_row_update(*c, ids_[2], [](FtsTexts& t) { t.person_names = "Sun Sunny Sea"; }));
    ASSERT_TRUE(fts_set_ocr_text(*c, ids_[3], "york york york"));
    ASSERT_TRUE(fts_row_remove(*c, ids_[4]));
    ASSERT_TRUE(fts_row_remove(*c, ids_.back()));
    ASSERT_TRUE(fts_row_upsert(*c, Uuid::new_v4(), FtsTexts{"sun.jpg", std::nullopt, "", "", "", ""}));
  }
  expect_engine_ranks();
  // A change the log no longer holds: the sizes are read whole again.
  {
    auto c = connection();
    ASSERT_TRUE(fts_row_update(*c, ids_[5], [](FtsTexts& t) { t.exif_text = "sun sun sun sun"; }));
    testing::exec_ok(*c, "DELETE FROM assets_fts_changes");
    ASSERT_TRUE(fts_row_update(*c, ids_[6], [](FtsTexts& t) { t.place = "Sea"; }));
  }
  expect_engine_ranks();
}

TEST_F(FtsRankTest, MoreThanFourPhrasesOrAnEntryWithoutAKeptSizeAreLeftToTheIndex) {
  EXPECT_EQ(kept_ranks(fts_match_expression("s su sun s su")), std::nullopt);
  // A rowid the writer would never give, written around it.
  {
    auto c = connection();
    testing::exec_ok(*c, "INSERT INTO assets_fts_map (asset_id, fts_rowid, filename) VALUES ('" +
                             Uuid::new_v4().to_string() + "', 1099511627776, 'sunrise')");
    testing::exec_ok(*c, "INSERT INTO assets_fts (rowid, filename) VALUES (1099511627776, 'sunrise')");
  }
  EXPECT_EQ(kept_ranks(fts_match_expression("sun")), std::nullopt);
  EXPECT_TRUE(kept_ranks(fts_match_expression("sea")));
}

}  // namespace
}  // namespace quillory
