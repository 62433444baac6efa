// The class table keeps every match under its own key through the table's growth.
#include "core/search/rank_classes.h"

#include <gtest/gtest.h>

#include <map>

namespace quillory {
namespace {

TEST(RankClasses, KeepsEveryMatchUnderItsKeyThroughGrowthAndMerges) {
  RankClasses classes;
  std::map<std::uint64_t, std::vector<std::int64_t>> expected;
  // Keys that share their low bits or their high bits, added interleaved so the table grows
  // while probe runs are long.
  for (std::int64_t round = 0; round < 3; ++round) {
    for (std::uint64_t k = 1; k <= 3000; ++k) {
      const std::uint64_t key = (k % 2 == 0) ? k << 40 : k;
      classes.add(key, round * 10000 + static_cast<std::int64_t>(k));
      expected[key].push_back(round * 10000 + static_cast<std::int64_t>(k));
    }
  }
  RankClasses merged;
  merged.add(2ULL << 40, -1);
  for (const auto& [key, rowids] : classes.entries()) merged.add_all(key, rowids);
  expected[2ULL << 40].insert(expected[2ULL << 40].begin(), -1);
  ASSERT_EQ(merged.size(), expected.size());
  for (const auto& [key, rowids] : merged.entries()) EXPECT_EQ(rowids, expected.at(key)) << key;
}

}  // namespace
}  // namespace quillory
