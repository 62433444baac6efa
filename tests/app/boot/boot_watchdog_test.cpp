// The watchdog's timing on a scripted clock: every wait moves the clock on at once, and the
// script acts on the tracker at the times it names.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/boot/boot_watchdog.h"
#include "tests/support/captured_log.h"
#include "tests/app/boot/recording_windows.h"

namespace quillory {
namespace {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

class ScriptedClock final : public WatchdogClock {
 public:
  // Called after each wait with the time since the start.
  std::function<void(Ms)> at;
  std::chrono::steady_clock::time_point now() override { return start_ + elapsed_; }
  void sleep(std::chrono::steady_clock::duration duration) override {
    ASSERT_LT(elapsed_, 600s) << "the watchdog never ended";
    elapsed_ += std::chrono::duration_cast<Ms>(duration);
    if (at) at(elapsed_);
  }
  Ms elapsed() const { return elapsed_; }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::time_point() + 1000s;
  Ms elapsed_{0};
};

class Watchdog : public ::testing::Test {
 protected:
  void SetUp() override { testing::CapturedLog::instance().take(); }
  // Runs the watchdog to its end; the logged warnings.
  std::vector<std::string> run() {
    boot_watchdog(boot, clock);
    return testing::CapturedLog::instance().take();
  }
  void report_starting() { ASSERT_TRUE(boot.report_apply(BootStep::Starting, StepReport{true, {}})); }
  void finish_library() {
    boot.library_begin();
    for (BootStep step : {BootStep::OpenLibrary, BootStep::MigrateDatabase, BootStep::RepairDetails}) {
      boot.step_complete(step);
    }
    ASSERT_TRUE(boot.report_apply(BootStep::LoadLibraryData, StepReport{true, {}}));
  }

  std::shared_ptr<testing::RecordingWindows> windows = std::make_shared<testing::RecordingWindows>();
  BootState boot{windows};
  ScriptedClock clock;
};

constexpr const char* kLate = "the splash did not hand over in time; showing the main window";
constexpr const char* kUnresponsive = "the main window never reported starting; failing startup";

TEST_F(Watchdog, AStartThatKeepsItsTimesIsLeftAlone) {
  clock.at = [&](Ms t) {
    if (t == 14000ms) report_starting();
    if (t == 39500ms) finish_library();
    if (t == 41000ms) boot.handover_run();
  };
  const auto lines = run();
  EXPECT_EQ(clock.elapsed(), 41000ms);  // ended at the first check after the interface's hand-over
  EXPECT_EQ(testing::CapturedLog::count(lines, kLate), 0u);
  EXPECT_EQ(testing::CapturedLog::count(lines, kUnresponsive), 0u);
  EXPECT_EQ(boot.snapshot_take().step(BootStep::Starting).kind, StepState::Kind::Done);
}

TEST_F(Watchdog, HandsOverThreeWholeSecondsAfterItFirstSawReady) {
  clock.at = [&](Ms t) {
    if (t == 2000ms) report_starting();
    if (t == 5500ms) finish_library();  // first seen "ready" at the check of 5.5 s
  };
  const auto lines = run();
  EXPECT_EQ(clock.elapsed(), 8500ms);
  EXPECT_EQ(testing::CapturedLog::count(lines, kLate), 1u);
  EXPECT_EQ(boot.snapshot_take().outcome, BootOutcome::HandedOver);
  ASSERT_TRUE(windows->wait_for(3));
  EXPECT_EQ(windows->events(), (std::vector<std::string>{"main show", "main focus", "splash close"}));
}

TEST_F(Watchdog, ReadyThatTurnsBackStartsTheCountAgain) {
  clock.at = [&](Ms t) {
    if (t == 500ms) {
      report_starting();
      finish_library();  // ready from the first check
    }
    if (t == 2500ms) {
      boot.retry_run();  // in progress again before 3 s were up
      report_starting();
    }
    if (t == 4000ms) finish_library();
  };
  run();
  EXPECT_EQ(clock.elapsed(), 7000ms);
}

TEST_F(Watchdog, StillInProgressAfterSixtySecondsIsHandedOverAsItIs) {
  clock.at = [&](Ms t) {
    if (t == 1000ms) {
      report_starting();
      boot.library_begin();
    }
  };
  const auto lines = run();
  EXPECT_EQ(clock.elapsed(), 60000ms);
  EXPECT_EQ(testing::CapturedLog::count(lines, kLate), 1u);
  EXPECT_EQ(boot.snapshot_take().step(BootStep::OpenLibrary).kind, StepState::Kind::Running);
}

TEST_F(Watchdog, AnUnreportedStartFailsAtFifteenSecondsAndAFailedStartIsLeftToTheInterface) {
  StepState starting_at_15s;
  clock.at = [&](Ms t) {
    if (t == 15500ms) starting_at_15s = boot.snapshot_take().step(BootStep::Starting);
    if (t == 70000ms) boot.retry_run();  // the failed start stays failed until then
  };
  const auto lines = run();
  EXPECT_EQ(starting_at_15s, StepState::failed(BootFailure::MainWindowUnresponsive));
  EXPECT_EQ(testing::CapturedLog::count(lines, kUnresponsive), 1u);
  // The retry made it "in_progress" again after 60 s: handed over at that same check.
  EXPECT_EQ(clock.elapsed(), 70000ms);
  EXPECT_EQ(testing::CapturedLog::count(lines, kLate), 1u);
}

TEST_F(Watchdog, AReportArrivingAfterTheSnapshotIsNotOverwritten) {
  // The 15 s check reads the snapshot, the page reports before the lock is taken: the
  // failure is then not written.
  boot.starting_fail_unanswered();
  EXPECT_EQ(boot.snapshot_take().step(BootStep::Starting), StepState::failed(BootFailure::MainWindowUnresponsive));
  BootState reported{windows};
  ASSERT_TRUE(reported.report_apply(BootStep::Starting, StepReport{true, {}}));
  reported.starting_fail_unanswered();
  EXPECT_EQ(reported.snapshot_take().step(BootStep::Starting).kind, StepState::Kind::Done);
}

}  // namespace
}  // namespace quillory
