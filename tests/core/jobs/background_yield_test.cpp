#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/compute/compute_pools.h"
#include "core/compute/task.h"
#include "core/jobs/background_activity.h"
#include "core/jobs/background_slot.h"

namespace quillory {
namespace {

using namespace std::chrono_literals;
using Duration = std::chrono::steady_clock::duration;

// Monotonic time that moves only when the yield sleeps; each sleep is recorded and then the
// hook runs with its number, so a test can report activity at chosen moments.
class FakeYieldClock final : public YieldClock {
 public:
  std::chrono::steady_clock::time_point now() const override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  asio::awaitable<void> sleep_for(Duration duration) const override {
    int index = 0;
    {
      std::lock_guard lock(mutex_);
      now_ += duration;
      sleeps_.push_back(duration);
      index = static_cast<int>(sleeps_.size()) - 1;
    }
    if (hook) hook(index);
    co_return;
  }
  void advance(Duration by) {
    std::lock_guard lock(mutex_);
    now_ += by;
  }
  std::vector<Duration> sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
  }

  std::function<void(int)> hook;

 private:
  mutable std::mutex mutex_;
  mutable std::chrono::steady_clock::time_point now_{};
  mutable std::vector<Duration> sleeps_;
};

class BackgroundYieldTest : public ::testing::Test {
 protected:
  BackgroundYieldTest() { pools_.resize(PerformanceMode::Light); }

  bool wait() { return block_on(background_yield_wait(activity_, cancel_)).value(); }
  YieldStatus check() const { return background_yield_check(activity_); }

  ComputePools pools_{4, 8 * kGiB};
  std::shared_ptr<FakeYieldClock> clock_ = std::make_shared<FakeYieldClock>();
  BackgroundActivity activity_{BackgroundGate(pools_, BackgroundGate::Flag::BackgroundIgnoresActivity),
                               clock_};
  CancelFlag cancel_ = cancel_flag_new();
};

const YieldStatus kRunning{};
const YieldStatus kPausedWhileBusy{true, std::nullopt};
YieldStatus paused_for(Duration left) { return YieldStatus{true, left}; }

TEST_F(BackgroundYieldTest, BusyPausesAndIdleOpensATenSecondWindow) {
  EXPECT_EQ(check(), kRunning);
  background_busy_report(activity_, true);
  EXPECT_EQ(check(), kPausedWhileBusy);
  background_busy_report(activity_, false);
  EXPECT_EQ(check(), paused_for(10s));
  clock_->advance(4s);
  // Repeated idle reports keep the instant of the first.
  background_busy_report(activity_, false);
  EXPECT_EQ(check(), paused_for(6s));
  clock_->advance(6s - 1ms);
  EXPECT_EQ(check(), paused_for(1ms));
  clock_->advance(1ms);
  EXPECT_EQ(check(), kRunning);
}

TEST_F(BackgroundYieldTest, AnIdleReportWithoutABusyOneOpensNoWindow) {
  background_busy_report(activity_, false);
  EXPECT_EQ(check(), kRunning);
}

TEST_F(BackgroundYieldTest, TheFullProfilePausesNothingButStillRecordsReports) {
  pools_.resize(PerformanceMode::Full);
  background_busy_report(activity_, true);
  EXPECT_EQ(check(), kRunning);
  EXPECT_TRUE(wait());
  EXPECT_TRUE(clock_->sleeps().empty());
  pools_.resize(PerformanceMode::Light);
  EXPECT_EQ(check(), kPausedWhileBusy);
}

TEST_F(BackgroundYieldTest, AWaitChecksEvery250MsUntilTheWindowHasPassed) {
  background_busy_report(activity_, true);
  clock_->hook = [this](int sleep) {
    if (sleep == 2) background_busy_report(activity_, false);
  };
  EXPECT_TRUE(wait());
  // Three checks while busy, then forty through the window.
  EXPECT_EQ(clock_->sleeps(), std::vector<Duration>(43, 250ms));
}

TEST_F(BackgroundYieldTest, AWaitSleepsOnlyWhatIsLeftOfTheWindow) {
  background_busy_report(activity_, true);
  background_busy_report(activity_, false);
  clock_->advance(9900ms);
  EXPECT_TRUE(wait());
  EXPECT_EQ(clock_->sleeps(), std::vector<Duration>{100ms});
}

TEST_F(BackgroundYieldTest, ACancelledOrReleasedWaitEndsAtItsNextCheck) {
  background_busy_report(activity_, true);
  clock_->hook = [this](int sleep) {
    if (sleep == 1) cancel_->store(true);
  };
  EXPECT_FALSE(wait());
  EXPECT_EQ(clock_->sleeps().size(), 2u);

  // Switching to the full profile lets a waiting job go at its next check.
  cancel_->store(false);
  clock_->hook = [this](int sleep) {
    if (sleep == 4) pools_.resize(PerformanceMode::Full);
  };
  EXPECT_TRUE(wait());
  EXPECT_EQ(clock_->sleeps().size(), 5u);
}

class BackgroundSlotTest : public ::testing::Test {
 protected:
  BackgroundSlotTest() { pools_.resize(PerformanceMode::Light); }

  SlotTurn acquire(CancelFlag cancel) {
    return block_on(background_slot_acquire(slot_, std::move(cancel))).value();
  }

  ComputePools pools_{4, 8 * kGiB};
  BackgroundSlot slot_{BackgroundGate(pools_, BackgroundGate::Flag::ParallelBackgroundJobs)};
};

TEST_F(BackgroundSlotTest, TheFullProfileGivesNoPermitAndHoldsNobody) {
  pools_.resize(PerformanceMode::Full);
  SlotTurn first = acquire(cancel_flag_new());
  SlotTurn second = acquire(cancel_flag_new());
  EXPECT_FALSE(first.permit || first.cancelled || second.permit || second.cancelled);
}

TEST_F(BackgroundSlotTest, ASecondJobWaitsForThePermitAndGivesUpWhenCancelled) {
  SlotTurn first = acquire(cancel_flag_new());
  ASSERT_TRUE(first.permit);

  CancelFlag second_cancel = cancel_flag_new();
  Task<SlotTurn> second = spawn(background_slot_acquire(slot_, second_cancel));
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(second.is_finished());
  second_cancel->store(true);
  SlotTurn given_up = second.wait().value();
  EXPECT_TRUE(given_up.cancelled);
  EXPECT_FALSE(given_up.permit);

  Task<SlotTurn> third = spawn(background_slot_acquire(slot_, cancel_flag_new()));
  first.permit.reset();
  SlotTurn next = third.wait().value();
  EXPECT_TRUE(next.permit);
}

TEST_F(BackgroundSlotTest, AJobCancelledWhilePausedGivesThePermitBack) {
  ComputePools pools{4, 8 * kGiB};
  pools.resize(PerformanceMode::Light);
  BackgroundActivity activity(BackgroundGate(pools, BackgroundGate::Flag::BackgroundIgnoresActivity));
  background_busy_report(activity, true);

  CancelFlag cancel = cancel_flag_new();
  Task<std::optional<SlotTurn>> paused = spawn(background_job_begin(slot_, activity, cancel));
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(paused.is_finished());
  cancel->store(true);
  EXPECT_EQ(paused.wait().value(), std::nullopt);

  // The next job, no longer pausing, gets the permit the cancelled one gave back.
  pools.resize(PerformanceMode::Full);
  auto next = block_on(background_job_begin(slot_, activity, cancel_flag_new())).value();
  ASSERT_TRUE(next);
  EXPECT_TRUE(next->permit);
}

}  // namespace
}  // namespace quillory
