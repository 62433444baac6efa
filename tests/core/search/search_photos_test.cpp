// The photos group ranked from a bounded candidate list answers exactly what the full ranked
// statement answers, whatever the ties, trashed rows and list lengths.
#include "core/search/search_photos.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/fts/fts_writer.h"
#include "tests/core/query/open_library_fixture.h"

namespace quillory {
namespace {

using testing::hash_of;

class SearchPhotosRanking : public testing::OpenLibraryTest {};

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
  const std::vector<std::int64_t> step_lists[] = {{1}, {4}, {4, 16}, {13, 40, 1000}, {12}, {400}};
  for (const char* query : {"s", "su", "sun", "sun sea", "se", "c", "can", "canon", "new york", "a", "å", "zzz"}) {
    for (const std::int64_t limit : {1, 12}) {
      auto full = search_photos_with_steps(library(), query, limit, {});
      ASSERT_TRUE(full) << full.error().message();
      for (const auto& steps : step_lists) {
        auto bounded = search_photos_with_steps(library(), query, limit, steps);
        ASSERT_TRUE(bounded) << bounded.error().message();
        EXPECT_EQ(bounded->rows, full->rows) << query << " limit " << limit << " steps " << steps.front();
        EXPECT_EQ(bounded->next_cursor, full->next_cursor) << query;
      }
    }
  }
}

}  // namespace
}  // namespace quillory
