#include "core/library/device_context.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

TEST(Clock, MillisecondsAreTruncatedAndNeverBefore1970) {
  using namespace std::chrono;
  const system_clock::time_point epoch{};
  EXPECT_EQ(unix_millis(epoch), 0);
  EXPECT_EQ(unix_millis(epoch + microseconds(1999)), 1);
  EXPECT_EQ(unix_millis(epoch - hours(24)), 0);
  EXPECT_EQ(unix_millis(epoch + seconds(1'700'000'000)), 1'700'000'000'000);
}

}  // namespace
}  // namespace quillory
