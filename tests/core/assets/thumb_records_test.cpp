#include "core/assets/thumb_records.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/base/json_io.h"
#include "tests/core/assets/read_fixture.h"

namespace quillory {
namespace {

using testing::AssetSpec;

class ThumbRecords : public testing::ReadLibraryTest {};

TEST_F(ThumbRecords, ListsEverySizeOfEachAssetAndLeavesOutAssetsWithout) {
  const std::string two = dated(1);
  const std::string none = dated(2);
  add_thumb(two, 256, 256, 192);
  add_thumb(two, 512);
  const std::vector<Uuid> ids{uuid(two), uuid(none), uuid(two)};
  auto thumbs = thumbs_for_assets(library(), ids);
  ASSERT_TRUE(thumbs) << thumbs.error().message();
  ASSERT_EQ(thumbs->size(), 1u);
  auto records = thumbs->at(uuid(two));
  std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.size < b.size; });
  EXPECT_EQ(records, (std::vector<ThumbRecord>{{256, thumb_path(two, 256), 256, 192},
                                               {512, thumb_path(two, 512), 512, 384}}));
  EXPECT_EQ(json_write_compact(thumb_record_json(records[0])),
            R"({"size":256,"path":")" + thumb_path(two, 256) + R"(","width":256,"height":192})");
}

TEST_F(ThumbRecords, NoIdsGiveTheEmptyObject) {
  auto empty = thumbs_for_assets(library(), {});
  ASSERT_TRUE(empty);
  EXPECT_EQ(json_write_compact(thumb_map_json(*empty)), "{}");
}

// A day view of a large library asks for tens of thousands of samples, beyond the parameters
// one statement may bind.
TEST_F(ThumbRecords, MoreIdsThanOneStatementMayBindAreLookedUpInParts) {
  std::vector<Uuid> ids;
  for (int i = 0; i < 40'000; ++i) ids.push_back(Uuid::new_v4());
  const std::string first = dated(1);
  const std::string last = dated(2);
  add_thumb(first, 512);
  add_thumb(last, 512);
  ids.front() = uuid(first);
  ids.back() = uuid(last);
  auto thumbs = thumbs_for_assets(library(), ids);
  ASSERT_TRUE(thumbs) << thumbs.error().message();
  EXPECT_EQ(thumbs->size(), 2u);
}

// The lookup statements are kept per connection and serve many counts (the slots past the ids
// stay NULL). The ids are bound in ascending order, so each lookup below leaves on its statement
// ids with thumbnails in the slots that the next, smaller lookup of that statement does not bind:
// 18 then 17 on the statement of 32 slots, 1000 then 999 on that of 1000, 16 then 1 on that of
// 16. A slot that kept its binding would find those records again.
TEST_F(ThumbRecords, EachCountFindsItsOwnRecordsWhenTheStatementsAreReused) {
  std::vector<Uuid> with_thumbs;
  for (int i = 0; i < 1000; ++i) {
    const std::string id = dated(i + 1);
    add_thumb(id, 512);
    with_thumbs.push_back(uuid(id));
  }
  std::sort(with_thumbs.begin(), with_thumbs.end());
  for (const std::size_t count : {std::size_t{18}, std::size_t{17}, std::size_t{1000}, std::size_t{999},
                                  std::size_t{16}, std::size_t{1}}) {
    const std::vector<Uuid> ids(with_thumbs.begin(), with_thumbs.begin() + static_cast<std::ptrdiff_t>(count));
    auto thumbs = thumbs_for_assets(library(), ids);
    ASSERT_TRUE(thumbs) << thumbs.error().message();
    ASSERT_EQ(thumbs->size(), count);
    for (const Uuid& id : ids) EXPECT_TRUE(thumbs->contains(id)) << count;
  }
}

}  // namespace
}  // namespace quillory
