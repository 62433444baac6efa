// The frame of the machine-learning passes: lease, turn, cancellation and the second run after
// the library folder came back.
#include "app/commands/ml_job_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/opening/library_pick.h"
#include "app/state/library_state.h"
#include "core/compute/compute_pools.h"
#include "core/compute/task.h"
#include "core/jobs/background_slot.h"
#include "core/library/lease_file.h"
#include "core/library/library.h"
#include "platform/files.h"
#include "tests/app/opening/library_fixture.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using Outcome = Result<std::uint32_t, std::string>;

class MlJobRunner : public ::testing::Test {
 protected:
  MlJobRunner() {
    pools.resize(PerformanceMode::Light);
    state->background_store(
        std::make_shared<BackgroundSlot>(BackgroundGate(pools, BackgroundGate::Flag::ParallelBackgroundJobs)),
        std::make_shared<BackgroundActivity>(BackgroundGate(pools, BackgroundGate::Flag::BackgroundIgnoresActivity)));
    auto created = block_on(library_create_at(computer.dir / "lib", *state));
    EXPECT_TRUE(created && *created) << (created && !*created ? created->error() : "");
    library = state->current_library();
  }

  Outcome run(MlPass pass) {
    auto ran = block_on(ml_job_run(*state, library, JobKind::FaceScan, std::move(pass)));
    EXPECT_TRUE(ran.has_value());
    return ran.value_or(Outcome(make_unexpected(std::string("the runner task failed"))));
  }
  fs::path lease_file() const { return library->root / ".quillory" / "leases" / "ml.json"; }

  testing::TestComputer computer;
  ComputePools pools{4, 8 * kGiB};
  std::shared_ptr<LibraryState> state = computer.state();
  std::shared_ptr<Library> library;
};

// A pass that counts its runs, holds the lease file while it runs, and answers `count`.
struct CountingPass {
  std::atomic<int>* runs;
  std::uint32_t count;
  fs::path lease;
  asio::awaitable<Outcome> operator()(const MlJobGuard&, CancelFlag) const {
    ++*runs;
    EXPECT_TRUE(fs::exists(lease));
    co_return count;
  }
};

TEST_F(MlJobRunner, ThePassRunsUnderTheLeaseWhichIsGoneAfterIt) {
  std::atomic<int> runs = 0;
  EXPECT_EQ(run(CountingPass{&runs, 7, lease_file()}), Outcome(7u));
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(fs::exists(lease_file()));
}

TEST_F(MlJobRunner, AnotherComputersLeaseEndsTheCallAtOnceWithoutAnError) {
  const std::uint64_t now = library->clock->now();
  fs::create_directories(lease_file().parent_path());
  ASSERT_TRUE(platform::write_file_synced(
      lease_file(), lease_record_encode(LeaseRecord{Uuid::new_v4(), Uuid::new_v4(), "Other", now, now, kLeaseTtlMs})));
  std::atomic<int> runs = 0;
  EXPECT_EQ(run(CountingPass{&runs, 7, lease_file()}), Outcome(0u));
  EXPECT_EQ(runs, 0);
}

TEST_F(MlJobRunner, ACancelWhileTheInterfaceIsBusyEndsTheWaitWithoutTakingTheLease) {
  background_busy_report(*state->background_activity(), true);
  // A cancel reaches only a job that has started, so it is asked for until the call ends.
  std::atomic<bool> ended = false;
  std::thread canceller([&] {
    while (!ended) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      state->cancel_flag_raise(JobKind::FaceScan);
    }
  });
  std::atomic<int> runs = 0;
  EXPECT_EQ(run(CountingPass{&runs, 7, lease_file()}), Outcome(0u));
  ended = true;
  canceller.join();
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(fs::exists(lease_file()));
}

TEST_F(MlJobRunner, AFolderThatWentAwayAndCameBackRunsThePassAgainAndTheCountsAdd) {
  std::atomic<int> runs = 0;
  std::shared_ptr<MlJobs> jobs = library->ml_jobs;
  auto pass = [&](const MlJobGuard&, CancelFlag cancel) -> asio::awaitable<Outcome> {
    if (++runs == 1) {
      co_await ml_jobs_stop(jobs);  // what the share check does when the folder does not answer
      EXPECT_TRUE(cancel->load());
      co_return 3u;
    }
    EXPECT_FALSE(cancel->load());
    co_return 4u;
  };
  EXPECT_EQ(run(pass), Outcome(7u));
  EXPECT_EQ(runs, 2);
}

TEST_F(MlJobRunner, AnotherLibraryInstalledWhileWaitingForTheFolderEndsTheCallWithTheTotal) {
  std::atomic<int> runs = 0;
  std::shared_ptr<MlJobs> jobs = library->ml_jobs;
  const fs::path manifest = library->root / ".quillory" / "library.json";
  std::thread installer;
  auto pass = [&](const MlJobGuard&, CancelFlag) -> asio::awaitable<Outcome> {
    ++runs;
    fs::rename(manifest, manifest.string() + ".away");  // the folder no longer answers as this library
    co_await ml_jobs_stop(jobs);
    installer = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      state->set_current(nullptr);
    });
    co_return 5u;
  };
  EXPECT_EQ(run(pass), Outcome(5u));
  installer.join();
  EXPECT_EQ(runs, 1);
}

TEST_F(MlJobRunner, AFailureOfALaterRunIsTheAnswer) {
  std::atomic<int> runs = 0;
  std::shared_ptr<MlJobs> jobs = library->ml_jobs;
  auto pass = [&](const MlJobGuard&, CancelFlag) -> asio::awaitable<Outcome> {
    if (++runs == 1) {
      co_await ml_jobs_stop(jobs);
      co_return 3u;
    }
    co_return make_unexpected(std::string("the model could not run"));
  };
  EXPECT_EQ(run(pass), Outcome(make_unexpected(std::string("the model could not run"))));
  EXPECT_FALSE(fs::exists(lease_file()));
}

}  // namespace
}  // namespace quillory
