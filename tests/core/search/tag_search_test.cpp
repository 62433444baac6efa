// Searching by scene tags: the assets carrying every selected label, newest capture first.
#include "core/search/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/core/assets/open_library_fixture.h"

namespace quillory {
namespace {

using testing::hash_of;

class TagSearch : public testing::OpenLibraryTest {
 protected:
  std::string tagged(std::vector<std::string> labels, std::optional<std::int64_t> capture,
                     std::optional<std::int64_t> deleted = std::nullopt) {
    const std::string id = Uuid::new_v4().to_string();
    exec("INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at, capture_time, deleted_at) "
         "VALUES ('" + id + "', 'photo', 'd/" + id + ".jpg', x'" + hash_of(++assets_).to_hex() + "', 'p.jpg', 1, " +
         testing::sql_value(capture) + ", " + testing::sql_value(deleted) + ")");
    for (const std::string& label : labels) {
      exec("INSERT INTO asset_tags (asset_id, label_id, probability) VALUES ('" + id + "', '" + label + "', 0.9)");
    }
    return id;
  }
  std::vector<std::string> found(const std::vector<std::string>& labels) {
    auto results = search_tags_run(library(), labels);
    EXPECT_TRUE(results) << results.error();
    std::vector<std::string> out;
    if (!results) return out;
    EXPECT_EQ(results->photos.next_cursor, std::nullopt);
    EXPECT_TRUE(results->people.empty() && results->places.empty() && results->albums.empty());
    EXPECT_EQ(results->files.size(), results->photos.rows.size());
    for (const AssetRow& row : results->photos.rows) out.push_back(row.id.to_string());
    return out;
  }
  int assets_ = 0;
};

TEST(TagFilter, SelectsTheAssetsCarryingAllLabels) {
  EXPECT_EQ(tag_filter_subquery(1), "SELECT asset_id FROM asset_tags WHERE label_id IN (?1) GROUP BY asset_id HAVING "
                                    "COUNT(*) = 1");
  EXPECT_EQ(tag_filter_subquery(3), "SELECT asset_id FROM asset_tags WHERE label_id IN (?1, ?2, ?3) GROUP BY asset_id "
                                    "HAVING COUNT(*) = 3");
}

TEST_F(TagSearch, LabelsMustAllBeCarriedExactly) {
  const std::string both = tagged({"beach", "dog"}, 20);
  const std::string beach = tagged({"beach"}, 30);
  const std::string upper = tagged({"Beach", "dog"}, 10);
  tagged({"beach", "dog"}, 40, 5);  // trashed
  const std::string missing = tagged({"beach"}, std::nullopt);
  exec("UPDATE assets SET missing_since = 1 WHERE id = '" + missing + "'");

  EXPECT_EQ(found({"beach", "dog"}), (std::vector<std::string>{both}));
  EXPECT_EQ(found({"beach", "beach"}), (std::vector<std::string>{beach, both, missing}));
  EXPECT_EQ(found({"Beach"}), (std::vector<std::string>{upper}));
  EXPECT_TRUE(found({"cat"}).empty());
  EXPECT_TRUE(found({"Beach", "beach"}).empty()) << "no asset carries both";
  EXPECT_TRUE(found({}).empty());
  auto results = search_tags_run(library(), {"beach"});
  ASSERT_TRUE(results);
  EXPECT_TRUE(results->photos.rows.back().missing);
}

TEST_F(TagSearch, SixtyNewestDatedFirst) {
  std::vector<std::string> dated;
  for (int i = 0; i < 60; ++i) dated.push_back(tagged({"sky"}, 1000 - i / 2));  // pairs share a time
  const std::string undated = tagged({"sky"}, std::nullopt);
  std::vector<std::string> expected = dated;
  for (std::size_t i = 0; i + 1 < expected.size(); i += 2) {
    if (expected[i] > expected[i + 1]) std::swap(expected[i], expected[i + 1]);
  }
  EXPECT_EQ(found({"sky"}), expected);
  exec("UPDATE assets SET deleted_at = 1 WHERE id = '" + dated[0] + "'");
  expected.erase(std::find(expected.begin(), expected.end(), dated[0]));
  expected.push_back(undated);
  EXPECT_EQ(found({"sky"}), expected);
}

}  // namespace
}  // namespace quillory
