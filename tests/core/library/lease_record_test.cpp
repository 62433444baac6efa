#include "core/library/lease_file.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace quillory {
namespace {

constexpr const char* kToken = "0f8b6c3e-6a1d-4d8e-9a53-2f3c1b7e9d01";
constexpr const char* kDevice = "7c1e2d3f-4a5b-4c6d-8e9f-0a1b2c3d4e5f";

LeaseRecord sample() {
  return LeaseRecord{*Uuid::parse(kToken), *Uuid::parse(kDevice), "Studio \"B\"", 1000, 2000, 600000};
}

TEST(LeaseRecord, EncodesCompactJsonInTableOrder) {
  EXPECT_EQ(lease_record_encode(sample()),
            std::string("{\"token\":\"") + kToken + "\",\"device_id\":\"" + kDevice +
                "\",\"device_name\":\"Studio \\\"B\\\"\",\"acquired_ms\":1000,\"heartbeat_ms\":2000,"
                "\"ttl_ms\":600000}");
  EXPECT_EQ(lease_record_decode(lease_record_encode(sample())), sample());
}

TEST(LeaseRecord, AcceptsTheArrayFormAndIgnoresUnknownKeys) {
  const std::string array =
      std::string("[\"") + kToken + "\",\"" + kDevice + "\",\"Studio \\\"B\\\"\",1000,2000,600000]";
  EXPECT_EQ(lease_record_decode(array), sample());
  std::string extra = lease_record_encode(sample());
  extra.insert(1, "\"note\":[1,2],");
  EXPECT_EQ(lease_record_decode(extra), sample());
}

TEST(LeaseRecord, RefusesEverythingThatIsNotACompleteLease) {
  const std::string good = lease_record_encode(sample());
  const std::string tail =
      std::string(",\"device_name\":\"n\",\"acquired_ms\":1,\"heartbeat_ms\":2,\"ttl_ms\":3}");
  const std::string head = std::string("{\"token\":\"") + kToken + "\",\"device_id\":\"" + kDevice + "\"";
  const std::string cases[] = {
      "",
      "not json",
      good.substr(0, good.size() - 5),                                        // truncated write
      head + ",\"device_name\":\"n\",\"acquired_ms\":1,\"heartbeat_ms\":2}",  // ttl missing
      head + tail.substr(0, tail.size() - 1) + ",\"ttl_ms\":4}",              // a key twice
      head + ",\"device_name\":\"n\",\"acquired_ms\":-1,\"heartbeat_ms\":2,\"ttl_ms\":3}",
      head + ",\"device_name\":\"n\",\"acquired_ms\":1.5,\"heartbeat_ms\":2,\"ttl_ms\":3}",
      head + ",\"device_name\":\"n\",\"acquired_ms\":1,\"heartbeat_ms\":2,\"ttl_ms\":18446744073709551616}",
      head + ",\"device_name\":7,\"acquired_ms\":1,\"heartbeat_ms\":2,\"ttl_ms\":3}",
      std::string("{\"token\":\"not-a-uuid\",\"device_id\":\"") + kDevice + "\"" + tail,
      std::string("{\"token\":\"") + kToken + "\",\"device_id\":1" + tail,
      std::string("[\"") + kToken + "\",\"" + kDevice + "\",\"n\",1,2]",
      good + " x",
  };
  for (const std::string& bytes : cases) EXPECT_FALSE(lease_record_decode(bytes)) << bytes;
}

TEST(LeaseRecord, LiveUntilSaturates) {
  LeaseRecord record = sample();
  EXPECT_EQ(lease_live_until(record), 602000u);
  record.heartbeat_ms = std::numeric_limits<std::uint64_t>::max() - 10;
  EXPECT_EQ(lease_live_until(record), std::numeric_limits<std::uint64_t>::max());
}

// A file from another computer cannot hold the lease beyond the usual time to live, neither by
// a huge time to live nor by a heartbeat stamped far in the future.
TEST(LeaseRecord, LivenessBoundsTheTimeToLiveAndTheClockSkew) {
  constexpr std::uint64_t kNow = 1'800'000'000'000;
  constexpr std::uint64_t kHuge = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::uint64_t heartbeat;
    std::uint64_t ttl;
    bool live;
  };
  const Case cases[] = {
      {kNow - 600'000, 600'000, true},
      {kNow - 600'001, 600'000, false},
      {kNow - 600'001, kHuge - 10, false},
      {kNow - 1, kHuge - 10, true},
      {kNow - 1000, 1000, true},  // a shorter time to live stays as written
      {kNow - 1001, 1000, false},
      {kNow + kLeaseMaxClockSkewMs, 600'000, true},
      {kNow + kLeaseMaxClockSkewMs + 1, 600'000, false},
      {kHuge, kHuge, false},
  };
  for (const Case& c : cases) {
    LeaseRecord record = sample();
    record.heartbeat_ms = c.heartbeat;
    record.ttl_ms = c.ttl;
    EXPECT_EQ(lease_is_live(record, kNow), c.live) << c.heartbeat << " " << c.ttl;
  }
}

}  // namespace
}  // namespace quillory
