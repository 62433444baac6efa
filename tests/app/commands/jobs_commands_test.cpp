/*
 * Sends the background-activity and job-cancel commands through the dispatcher and compares their
 * answers as exact JSON text. The fixture registers one LibraryState whose background store is
 * built on its own compute pools and a clock moved by hand. Tests then change the pools' mode, the
 * clock or the taken cancel flags directly, and the next command's answer or the flags themselves
 * show the effect.
 */
#include "app/commands/jobs_commands.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/dispatch/command_call.h"
#include "app/dispatch/command_dispatch.h"
#include "app/state/library_state.h"
#include "core/compute/compute_pools.h"
#include "core/jobs/background_slot.h"
#include "tests/app/dispatch/fake_call_peer.h"

namespace quillory {
namespace {

using namespace std::chrono_literals;
using testing::fake_call;
using testing::FakeAnswer;
using testing::FakeCallPeer;

class ManualYieldClock final : public YieldClock {
 public:
  std::chrono::steady_clock::time_point now() const override { return now_; }
  // Returns at once and leaves now_ alone, so time passes for the code under test only through
  // advance().
  asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration) const override { co_return; }
  void advance(std::chrono::steady_clock::duration by) { now_ += by; }

 private:
  std::chrono::steady_clock::time_point now_{};
};

class JobsCommands : public ::testing::Test {
 protected:
  JobsCommands() {
    pools_.resize(PerformanceMode::Light);
    state_->background_store(
        std::make_shared<BackgroundSlot>(
            BackgroundGate(pools_, BackgroundGate::Flag::ParallelBackgroundJobs)),
        std::make_shared<BackgroundActivity>(
            BackgroundGate(pools_, BackgroundGate::Flag::BackgroundIgnoresActivity), clock_));
    managed_states_register({state_, nullptr, nullptr, nullptr});
  }
  // Registers an empty set of states, so that this fixture's state does not stay registered after
  // its test.
  ~JobsCommands() override { managed_states_register({}); }

  // The answer must be there when command_dispatch returns: nothing here waits for a later one,
  // and exactly one is expected.
  FakeAnswer call(const char* command, Json args) {
    auto peer = std::make_shared<FakeCallPeer>();
    EXPECT_TRUE(command_dispatch(fake_call(command, std::move(args), peer)));
    EXPECT_EQ(peer->answers().size(), 1u);
    return peer->answers().at(0);
  }
  std::string report(bool busy) { return call("background_activity_report", Json{{"busy", busy}}).json_text; }
  std::string status() { return call("background_yield_status", Json::object()).json_text; }

  // The gates in state_'s store are built from pools_, so pools_ is declared first and destroyed
  // last.
  ComputePools pools_{4, 8 * kGiB};
  std::shared_ptr<ManualYieldClock> clock_ = std::make_shared<ManualYieldClock>();
  std::shared_ptr<LibraryState> state_ = std::make_shared<LibraryState>(AppConfig{}, std::nullopt);
};

TEST_F(JobsCommands, ActivityRepliesFollowTheBusyAndIdleReportsInTheLightProfile) {
  EXPECT_EQ(status(), R"({"paused":false,"resumes_in_ms":null})");
  EXPECT_EQ(report(true), R"({"paused":true,"resumes_in_ms":null})");
  EXPECT_EQ(status(), R"({"paused":true,"resumes_in_ms":null})");
  // The idle report starts a wait of 10000 ms; the clock has not moved since, so all of it is
  // left.
  EXPECT_EQ(report(false), R"({"paused":true,"resumes_in_ms":10000})");
  clock_->advance(2500ms + 700us);
  // 10000 - 2500.7 leaves 7499.3 ms, and the answer drops the fraction.
  EXPECT_EQ(status(), R"({"paused":true,"resumes_in_ms":7499})");
  clock_->advance(7500ms);
  // In all 10000.7 ms have passed since the idle report, just over the wait.
  EXPECT_EQ(status(), R"({"paused":false,"resumes_in_ms":null})");
}

TEST_F(JobsCommands, TheFullProfileRepliesNotPausedButRecordsTheReport) {
  pools_.resize(PerformanceMode::Full);
  EXPECT_EQ(report(true), R"({"paused":false,"resumes_in_ms":null})");
  pools_.resize(PerformanceMode::Light);
  // No new report is sent after the switch to Light, so the pause can only come from the one made
  // under Full.
  EXPECT_EQ(status(), R"({"paused":true,"resumes_in_ms":null})");
}

TEST_F(JobsCommands, JobCancelRaisesTheFlagOfThatKindOnly) {
  // Both flags are taken before the cancel, as running jobs would hold them, so the test sees the
  // raise through handles it already has.
  CancelFlag import = state_->cancel_flag_take(JobKind::Import);
  CancelFlag sync = state_->cancel_flag_take(JobKind::Sync);
  EXPECT_EQ(call("job_cancel", Json{{"kind", "import"}}).json_text, "null");
  EXPECT_TRUE(import->load());
  EXPECT_FALSE(sync->load());
  // The object form names the kind too; a name in another case is refused before any flag moves.
  EXPECT_EQ(call("job_cancel", Json{{"kind", Json{{"sync", nullptr}}}}).json_text, "null");
  EXPECT_TRUE(sync->load());
  CancelFlag tags = state_->cancel_flag_take(JobKind::TagScan);
  EXPECT_EQ(call("job_cancel", Json{{"kind", "Tag_scan"}}).kind, FakeAnswer::Kind::Error);
  EXPECT_FALSE(tags->load());
  // The next job of the kind starts afresh.
  EXPECT_FALSE(state_->cancel_flag_take(JobKind::Import)->load());
}

}  // namespace
}  // namespace quillory
