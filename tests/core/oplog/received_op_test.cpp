/*
 * Checks the limit that received_op_decode sets on how far an op's stamp may run ahead of the time
 * passed in as now. One line builder varies the stamp alone, and the shared captured log shows
 * whether a refusal was also warned about.
 */
#include "core/oplog/op.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/captured_log.h"

namespace quillory {
namespace {

using testing::CapturedLog;

constexpr std::int64_t kNow = 1'800'000'000'000;
constexpr std::int64_t kDay = 24 * 60 * 60 * 1000;
const std::string kFastDevice = "67e55044-10b1-426f-9247-bb680e5fe0c8";

std::string line_stamped(std::int64_t wall_ms) {
  return R"({"hlc":{"wall_ms":)" + std::to_string(wall_ms) + R"(,"counter":0,"device":")" + kFastDevice +
         R"("},"entity":"asset:00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff",)"
         R"("field":"favorite","value":true})";
}

TEST(ReceivedOp, StampMoreThanADayAheadIsRefusedAndItsDeviceNamed) {
  // The log is shared by the tests, so it is emptied first and the count below covers this test's
  // lines.
  CapturedLog::instance().take();
  auto far = received_op_decode(line_stamped(kNow + kDay + 1), kNow);
  ASSERT_FALSE(far);
  EXPECT_NE(far.error().find(kFastDevice), std::string::npos) << far.error();
  const auto lines = CapturedLog::instance().take();
  const std::string warning = "op log: refused an op stamped more than a day ahead of this computer's clock";
  ASSERT_EQ(CapturedLog::count(lines, warning), 1u);
  EXPECT_NE(lines.front().find("device=" + kFastDevice), std::string::npos) << lines.front();
}

TEST(ReceivedOp, StampsUpToADayAheadAndBadLinesDecodeAsUsual) {
  CapturedLog::instance().take();
  // One day ahead, to the millisecond, is still accepted, and old stamps pass down to 0.
  for (const std::int64_t wall : {std::int64_t{0}, kNow, kNow + kDay}) {
    auto op = received_op_decode(line_stamped(wall), kNow);
    ASSERT_TRUE(op) << op.error();
    EXPECT_EQ(op->hlc.wall_ms, static_cast<std::uint64_t>(wall));
  }
  // A malformed line fails too, but without a warning.
  EXPECT_FALSE(received_op_decode("{}", kNow));
  EXPECT_TRUE(CapturedLog::instance().take().empty());
}

}  // namespace
}  // namespace quillory
