/*
 * Checks the timing rules of the sync loop as plain functions: each gets its clock readings and
 * counts as arguments, so no test waits or touches a file. The tables put inputs on both sides of
 * each limit. Wall-clock times are integers in milliseconds, while retry and housekeeping times
 * are SteadyTime, and several cases move one clock without the other to show which of them a rule
 * follows.
 */
#include "core/sync/runtime/sync_decisions.h"

#include <gtest/gtest.h>

#include <string>

namespace quillory {
namespace {

using std::chrono::milliseconds;

// Well away from the clock's zero point, so a test can also step back from it.
const SteadyTime kT0 = SteadyTime{} + std::chrono::hours(1000);
constexpr std::int64_t kWall = 1'700'000'000'000;

TEST(FlushDecision, CountQuietPeriodAndRetry) {
  struct Case {
    std::string name;
    FlushInputs in;
    bool due;
  };
  // Inputs are the number waiting, the newest change's time, the wall clock, the steady clock and
  // the earliest retry. A flush needs something waiting, no retry delay still running, and either
  // 500 waiting or a newest change at least 2000 ms away in either direction.
  const Case cases[] = {
      {"empty outbox", {0, kWall - 10'000, kWall, kT0, std::nullopt}, false},
      {"499 waiting, newest 1 s old", {499, kWall - 1000, kWall, kT0, std::nullopt}, false},
      {"499 waiting, newest 2 s old", {499, kWall - 2000, kWall, kT0, std::nullopt}, true},
      {"500 waiting, newest just now", {500, kWall, kWall, kT0, std::nullopt}, true},
      {"newest stamped 2 s in the future", {3, kWall + 2000, kWall, kT0, std::nullopt}, true},
      {"newest stamped 1 s in the future", {3, kWall + 1000, kWall, kT0, std::nullopt}, false},
      {"within the retry delay", {500, kWall - 60'000, kWall, kT0, kT0 + milliseconds(1)}, false},
      {"retry delay over", {500, kWall - 60'000, kWall, kT0, kT0}, true},
      // The retry delay lives on the monotonic clock: the wall clock jumping a day back neither
      // prolongs nor shortens it.
      {"wall clock jumped back, delay over", {1, kWall, kWall - 86'400'000, kT0 + milliseconds(30'000), kT0 + milliseconds(30'000)}, true},
      {"wall clock jumped forward, delay still on", {1, kWall, kWall + 86'400'000, kT0, kT0 + milliseconds(30'000)}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(flush_due(c.in), c.due) << c.name;
}

TEST(HousekeepingDecision, DueOnlyAfterThePreviousRunEnded) {
  EXPECT_TRUE(housekeeping_due(true, kT0, kT0));
  EXPECT_TRUE(housekeeping_due(true, kT0 + milliseconds(1), kT0));
  EXPECT_FALSE(housekeeping_due(true, kT0 - milliseconds(1), kT0));
  // A full period has passed, but a run that has not ended still blocks the next one.
  EXPECT_FALSE(housekeeping_due(false, kT0 + kHousekeepingPeriod, kT0));
}

TEST(PollDecision, ForcedOrFiveSecondsEitherWay) {
  EXPECT_TRUE(poll_step_due(true, kWall, kWall));
  EXPECT_FALSE(poll_step_due(false, kWall + 4999, kWall));
  EXPECT_TRUE(poll_step_due(false, kWall + 5000, kWall));
  EXPECT_TRUE(poll_step_due(false, kWall - 5000, kWall));  // the wall clock went back
}

// Whole passes come every 600,000 ms and win over named ones, even 1000 ms after the last pass.
// Named ones need 5000 ms since the last pass: 10,000 - 5000 is enough, 9999 - 5000 = 4999 is not.
// A missing share overrules everything, even a forced pass.
TEST(NetworkTick, ChoosesTheTimedPass) {
  struct Case {
    std::string name;
    NetworkTickInputs in;
    NetworkPass pass;
  };
  const std::int64_t start = kWall;
  const Case cases[] = {
      {"share gone", {false, true, true, start + 700'000, start, start}, NetworkPass::None},
      {"forced after an outage", {true, true, false, start + 1, start, start}, NetworkPass::Whole},
      {"nothing due", {true, false, false, start + 599'999, start, start}, NetworkPass::None},
      {"whole period over", {true, false, false, start + 600'000, start, start}, NetworkPass::Whole},
      {"whole period over while named wait", {true, false, true, start + 600'000, start, start + 599'000},
       NetworkPass::Whole},
      {"named wait, 5 s since the last pass", {true, false, true, start + 10'000, start, start + 5000},
       NetworkPass::Named},
      {"named wait, under 5 s since the last pass", {true, false, true, start + 9999, start, start + 5000},
       NetworkPass::None},
  };
  for (const Case& c : cases) EXPECT_EQ(network_pass_choose(c.in), c.pass) << c.name;
}

}  // namespace
}  // namespace quillory
