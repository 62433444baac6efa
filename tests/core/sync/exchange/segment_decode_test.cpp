// Decoding the lines of a segment read from the share.
#include <gtest/gtest.h>

#include "core/oplog/op.h"
#include "core/sync/exchange/segment_reader.h"

namespace quillory {
namespace {

constexpr std::int64_t kNow = 1'700'000'000'000;

std::string line_of(const Uuid& device, std::uint64_t wall_ms = kNow) {
  ContentHash::Bytes bytes{};
  bytes.fill(7);
  return op_to_json(Op{{wall_ms, 0, device}, AssetKey{ContentHash(bytes)}, OpField::Favorite, true}).value();
}

TEST(SegmentDecode, DropsWhatCannotBeTrustedAndCountsIt) {
  const auto owner = Uuid::new_v4();
  const std::string good = line_of(owner);
  const std::string bytes = good + "\n\n" + R"({"hlc":1})" + "\n" + line_of(Uuid::new_v4()) + "\n" +
                            line_of(owner, kNow + 25LL * 3600 * 1000) + "\n" + good + "\n";
  const auto segment = segment_lines_decode(bytes, kNow, owner);
  EXPECT_EQ(segment.ops.size(), 2u);
  EXPECT_EQ(segment.undecodable_lines, 3u);  // not an op, another device's stamp, a day ahead
  EXPECT_FALSE(segment.torn);
}

TEST(SegmentDecode, AnUnfinishedLastLineMeansTheSegmentIsNotThereYet) {
  const auto owner = Uuid::new_v4();
  const std::string good = line_of(owner);
  EXPECT_TRUE(segment_lines_decode(good + "\n" + good.substr(0, 20), kNow, owner).torn);
  // A whole last line without its line feed is a line.
  const auto unterminated = segment_lines_decode(good + "\n" + good, kNow, owner);
  EXPECT_FALSE(unterminated.torn);
  EXPECT_EQ(unterminated.ops.size(), 2u);
  EXPECT_TRUE(segment_lines_decode("", kNow, owner).ops.empty());
}

}  // namespace
}  // namespace quillory
