/*
 * Checks Hlc stamps as sortable text, as JSON and as the clock stored in the catalogue. A stamp
 * compares by wall time, then counter, then device, and its text must sort the same way. The
 * HlcStore tests set the clock row with SQL, move it with hlc_tick for a local event or
 * hlc_receive for stamps from elsewhere, and read it back. Each successful tick must be newer than
 * the stored clock, even when real time stands still or lies behind it.
 */
#include "core/oplog/hlc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/core/oplog/oplog_test_db.h"

namespace quillory {
namespace {

const Uuid kDevice = *Uuid::parse("67e55044-10b1-426f-9247-bb680e5fe0c8");
const Uuid kOther = *Uuid::parse("0e1a2b3c-4d5e-4f60-8172-839405a6b7c8");
constexpr std::uint32_t kCounterMax = 4294967295u;

TEST(HlcKey, IsFixedWidthAndSortsAsTheClocks) {
  // 20 digits, 10 digits and a 36-character UUID with two dashes between them make the 68
  // characters checked below.
  EXPECT_EQ(sort_key(Hlc{0, 0, kDevice}), "00000000000000000000-0000000000-67e55044-10b1-426f-9247-bb680e5fe0c8");
  // The values include pairs that sort wrongly as plain numbers in text: "10" comes before "9",
  // both as wall time and against counter 7. At equal time and counter the device decides, so
  // kOther, starting with "0e", comes before kDevice.
  std::vector<Hlc> clocks{{10, 0, kDevice}, {9, 7, kDevice}, {10, 0, kOther}, {9, 10, kDevice},
                          {100, 0, kDevice}, {9'223'372'036'854'775'807ULL, kCounterMax, kDevice}};
  std::vector<std::string> keys;
  for (const auto& hlc : clocks) keys.push_back(sort_key(hlc));
  // Clocks and keys are sorted independently, so matching entry by entry proves that both orders
  // agree.
  std::sort(clocks.begin(), clocks.end());
  std::sort(keys.begin(), keys.end());
  for (std::size_t i = 0; i < clocks.size(); ++i) {
    EXPECT_EQ(keys[i], sort_key(clocks[i]));
    EXPECT_EQ(keys[i].size(), 68u);
    EXPECT_LT(std::string(), keys[i]);  // the empty default sorts first
  }
}

TEST(HlcKey, ParsesOnlyTheCanonicalForm) {
  const Hlc hlc{1734567890123, 42, kDevice};
  EXPECT_EQ(hlc_parse_sort_key(sort_key(hlc)), hlc);
  const std::string device = kDevice.to_string();
  // One stamp may have only one text. A short form such as "1-0-" would sort after a padded key
  // with a far larger wall time.
  for (const std::string& bad : std::vector<std::string>{
           "+0000000000000000001-0000000000-" + device,  // keeps 20 characters
           "1-0-" + device,                              // short numbers
           "00000000000000000001-9999999999-" + device,  // counter above 32 bits
           "00000000000000000001-0000000000-67E55044-10B1-426F-9247-BB680E5FE0C8",
           "00000000000000000001-0000000000-67e5504410b1426f9247bb680e5fe0c8",
           "00000000000000000001-0000000000-" + device + "x",
           "00000000000000000001--" + device,
           "-0000000000-" + device,
           "",
           // A wall time beyond the signed range is no stamp this system can store.
           "09223372036854775808-0000000000-" + device,
       }) {
    EXPECT_FALSE(hlc_parse_sort_key(bad)) << bad;
  }
}

TEST(HlcJson, RoundTripsAndRefusesBadStamps) {
  const Hlc hlc{1734567890123, 7, kDevice};
  const Json json = hlc_to_json(hlc);
  EXPECT_EQ(json_write_compact(json),
            R"({"wall_ms":1734567890123,"counter":7,"device":"67e55044-10b1-426f-9247-bb680e5fe0c8"})");
  EXPECT_EQ(hlc_from_json(json).value(), hlc);
  // Each text is valid JSON, so a refusal comes from hlc_from_json and not from the parser.
  const auto read = [](std::string_view text) { return hlc_from_json(json_parse_strict(text).value()); };
  // JSON is read more loosely than the sort key: fields in any order, an unknown field and a UUID
  // in braces and upper case still give the same stamp.
  EXPECT_EQ(read(R"({"device":"{67E55044-10B1-426F-9247-BB680E5FE0C8}","x":1,"counter":7,"wall_ms":1734567890123})")
                .value(),
            hlc);
  EXPECT_EQ(read(R"({"wall_ms":9223372036854775807,"counter":0,"device":"67e5504410b1426f9247bb680e5fe0c8"})")
                .value()
                .wall_ms,
            9'223'372'036'854'775'807ULL);
  // Refused are a missing, negative or fractional wall time, a counter of 2^32, a bad device, and
  // wall times of 2^63 and above.
  for (const char* bad : {
           R"({"counter":0,"device":"67e55044-10b1-426f-9247-bb680e5fe0c8"})",
           R"({"wall_ms":-1,"counter":0,"device":"67e55044-10b1-426f-9247-bb680e5fe0c8"})",
           R"({"wall_ms":1.5,"counter":0,"device":"67e55044-10b1-426f-9247-bb680e5fe0c8"})",
           R"({"wall_ms":1,"counter":4294967296,"device":"67e55044-10b1-426f-9247-bb680e5fe0c8"})",
           R"({"wall_ms":1,"counter":0,"device":"not a uuid"})",
           R"({"wall_ms":9223372036854775808,"counter":0,"device":"67e55044-10b1-426f-9247-bb680e5fe0c8"})",
           R"({"wall_ms":18446744073709551615,"counter":0,"device":"67e55044-10b1-426f-9247-bb680e5fe0c8"})",
       }) {
    EXPECT_FALSE(read(bad)) << bad;
  }
}

TEST(HlcJson, DebugTextNamesTheFields) {
  EXPECT_EQ(hlc_debug_text(Hlc{5, 6, kDevice}),
            "Hlc { wall_ms: 5, counter: 6, device: 67e55044-10b1-426f-9247-bb680e5fe0c8 }");
}

class HlcStore : public testing::CatalogueFixture {
 protected:
  // Writes the row directly, which lets a test store values that a tick would not produce.
  void set_row(std::int64_t wall, std::int64_t counter) {
    exec("UPDATE sync_clock SET wall_ms = " + std::to_string(wall) + ", counter = " + std::to_string(counter));
  }
  // A failed tick is reported and yields a zero stamp, so the test runs on to its own comparison.
  Hlc tick(std::int64_t now) {
    auto c = connection();
    auto stamp = hlc_tick(*c, kDevice, now);
    EXPECT_TRUE(stamp) << (stamp ? "" : stamp.error().message());
    return stamp.value_or(Hlc{});
  }
  // The result carries kDevice even after a batch from kOther: receiving takes over times and
  // counters, not the device.
  Hlc stored() {
    auto c = connection();
    return store_clock_get(*c, kDevice).value();
  }
  void receive(std::vector<Hlc> batch, std::int64_t now) {
    auto c = connection();
    ASSERT_TRUE(hlc_receive(*c, kDevice, batch, now));
  }
};

TEST_F(HlcStore, TickFollowsTimeAndCountsWithinAMillisecond) {
  EXPECT_EQ(stored(), (Hlc{0, 0, kDevice}));
  EXPECT_EQ(tick(1000), (Hlc{1000, 0, kDevice}));
  EXPECT_EQ(tick(1000), (Hlc{1000, 1, kDevice}));  // equal now counts up
  EXPECT_EQ(tick(1001), (Hlc{1001, 0, kDevice}));  // only a later now resets
  // A clock taken over from a fast computer keeps its wall time until real time passes it.
  set_row(5000, 3);
  // Now is 1002, behind the stored 5000, so the wall time stays and the counter goes from 3 to 4.
  EXPECT_EQ(tick(1002), (Hlc{5000, 4, kDevice}));
  EXPECT_EQ(tick(5001), (Hlc{5001, 0, kDevice}));
  EXPECT_EQ(stored(), (Hlc{5001, 0, kDevice}));
}

TEST_F(HlcStore, UsedUpCounterMovesToTheNextMillisecond) {
  // The counter has no next value in 32 bits. Wrapping to 0 at 2000 would give a stamp older than
  // the last one, so the wall time moves to 2001 instead.
  set_row(2000, kCounterMax);
  const Hlc first = tick(1500);
  const Hlc second = tick(1500);
  EXPECT_EQ(first, (Hlc{2001, 0, kDevice}));
  EXPECT_EQ(second, (Hlc{2001, 1, kDevice}));
  EXPECT_LT(sort_key(first), sort_key(second));
  // At the largest storable stamp there is no next one: the tick fails instead of repeating.
  set_row(INT64_MAX, kCounterMax);
  auto c = connection();
  EXPECT_FALSE(hlc_tick(*c, kDevice, 0));
}

TEST_F(HlcStore, StoredValuesReadSafely) {
  // A negative wall time reads as 0 and the counter is kept. A counter of 4294967296 does not fit
  // 32 bits and fails the read.
  set_row(-5, 2);
  EXPECT_EQ(stored(), (Hlc{0, 2, kDevice}));
  set_row(1, 4294967296);
  auto c = connection();
  EXPECT_FALSE(store_clock_get(*c, kDevice));
}

TEST_F(HlcStore, ReceiveMovesPastEveryStamp) {
  set_row(1000, 5);
  // Same wall as stored and not behind now: larger counter plus one.
  receive({Hlc{1000, 9, kOther}}, 900);
  // The wall times are equal, so the larger of 5 and 9 counts on to 10.
  EXPECT_EQ(stored(), (Hlc{1000, 10, kDevice}));
  // A remote stamp ahead of both.
  receive({Hlc{3000, 2, kOther}}, 900);
  EXPECT_EQ(stored(), (Hlc{3000, 3, kDevice}));
  // Local ahead: local counter plus one.
  receive({Hlc{10, 50, kOther}}, 900);
  EXPECT_EQ(stored(), (Hlc{3000, 4, kDevice}));
  // Now ahead of both: counter 0; the batch runs in order, so the second stamp counts on.
  receive({Hlc{3500, 1, kOther}, Hlc{4000, 0, kOther}}, 5000);
  // The first stamp sets the clock to 5000 with counter 0. The second, at 4000, is then behind it
  // and raises the counter to 1.
  EXPECT_EQ(stored(), (Hlc{5000, 1, kDevice}));
  // An empty batch leaves the clock alone, although now has moved on to 9000.
  receive({}, 9000);
  EXPECT_EQ(stored(), (Hlc{5000, 1, kDevice}));
  // Saturated counters stay saturated, and the next local tick is still newer.
  receive({Hlc{5000, kCounterMax, kOther}}, 0);
  EXPECT_EQ(stored(), (Hlc{5000, kCounterMax, kDevice}));
  // The used-up counter makes the tick move to 5001, which is newer than the stamp received.
  EXPECT_GT(tick(5000), (Hlc{5000, kCounterMax, kOther}));
}

TEST_F(HlcStore, ReceiveNeverMergesAStampMoreThanADayAhead) {
  const std::int64_t now = 1'800'000'000'000;
  const std::int64_t day = 24 * 60 * 60 * 1000;
  set_row(now, 0);
  // The second stamp is one millisecond over the limit of 86,400,000. Merging the first would put
  // the clock at the largest storable stamp, where each later tick fails.
  receive({Hlc{kHlcMaxWallMs, kCounterMax, kOther}, Hlc{now + day + 1, 0, kOther}}, now);
  EXPECT_EQ(stored(), (Hlc{static_cast<std::uint64_t>(now), 0, kDevice}));
  EXPECT_EQ(tick(now + 1), (Hlc{static_cast<std::uint64_t>(now + 1), 0, kDevice})) << "the clock still moves";
  // The limit itself is included: exactly one day ahead is merged, and counter 3 counts on to 4.
  receive({Hlc{static_cast<std::uint64_t>(now + day), 3, kOther}}, now);
  EXPECT_EQ(stored(), (Hlc{static_cast<std::uint64_t>(now + day), 4, kDevice})) << "a day ahead is still taken";
}

}  // namespace
}  // namespace quillory
