/*
 * Covers running a closure on a compute pool and awaiting its answer from a coroutine. The
 * outcomes have two layers: the outer one tells whether the awaiting task finished or was
 * cancelled, the inner one whether the job gave a value, threw or was dropped. Promises and
 * latches hold jobs at known points, so the tests control which threads are busy.
 */
#include "core/compute/run_background.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "core/compute/task.h"
#include "platform/threads.h"

namespace quillory {
namespace {

TEST(ComputeRunBackground, GivesTheClosuresValueFromABackgroundThread) {
  auto outcome = block_on(compute_run_background([] { return platform::current_thread_name(); }));
  ASSERT_TRUE(outcome);
  ASSERT_TRUE(*outcome) << outcome->error().text();
  EXPECT_EQ(outcome->value().rfind("quillory-bg-", 0), 0u) << outcome->value();
}

TEST(ComputeRunOnImportPool, TakesAnImportThreadAndTheBackgroundPoolOnlyWhenNoneTookItInTime) {
  std::atomic<int> runs{0};
  // Gives the name of the thread that ran the job together with the time the whole call took;
  // either layer failing becomes the text "failed", which matches no thread prefix.
  const auto runner = [&runs] {
    const auto started = std::chrono::steady_clock::now();
    auto outcome = block_on(compute_run_on_import_pool([&runs] {
      ++runs;
      return platform::current_thread_name();
    }));
    const auto took = std::chrono::steady_clock::now() - started;
    return std::pair(outcome && *outcome ? outcome->value() : std::string("failed"), took);
  };
  const auto [free_core, quickly] = runner();
  EXPECT_EQ(free_core.rfind("quillory-imp-", 0), 0u) << free_core;
  EXPECT_LT(quickly, kImportPoolWait);

  auto imports = compute_pools_read().import_pool();
  std::promise<void> release;
  const std::shared_future<void> gate = release.get_future().share();
  std::latch all_held(static_cast<std::ptrdiff_t>(imports->thread_count()));
  // One blocking job per import thread. A thread stuck at the gate can't take a second job, so
  // when the latch reaches zero every import thread is occupied.
  for (std::size_t i = 0; i < imports->thread_count(); ++i) {
    imports->submit([gate, &all_held] {
      all_held.count_down();
      gate.wait();
    });
  }
  all_held.wait();
  const auto [busy_cores, after_waiting] = runner();
  EXPECT_EQ(busy_cores.rfind("quillory-bg-", 0), 0u) << busy_cores;
  // The fallback to the background pool must come after the full wait, not at once when the import
  // threads are found busy.
  EXPECT_GE(after_waiting, kImportPoolWait);
  release.set_value();

  // Neither job ran a second time: not the first when its wait ran out, nor the second when the
  // import threads came free and reached its copy.
  const auto drained = block_on(compute_run_on_import_pool([] {}));
  ASSERT_TRUE(drained && *drained);
  // Leaves time for a leftover copy of the second job to run, so that a wrong extra run would show
  // in the count.
  std::this_thread::sleep_for(kImportPoolWait);
  EXPECT_EQ(runs.load(), 2);
}

TEST(ComputeRunBackground, AnEscapingExceptionIsThePanicText) {
  auto outcome = block_on(compute_run_background([]() -> int { throw std::runtime_error("bad pixels"); }));
  ASSERT_TRUE(outcome);
  ASSERT_FALSE(*outcome);
  EXPECT_EQ(outcome->error().text(), "a background job panicked: bad pixels");
  EXPECT_EQ(outcome->error().code, std::errc::io_error);
}

// A pool that loses every job it is given.
struct DroppingPool {
  // The job is destroyed when this returns, and its closure with it, without having run. The
  // awaiting side must notice that and not wait forever.
  void submit(ThreadPool::Job job) { (void)job; }
};

TEST(ComputeRunBackground, AJobThatEndsWithoutAnswerIsDropped) {
  DroppingPool pool;
  auto outcome = block_on(compute_run_on(pool, [] { return 1; }));
  ASSERT_TRUE(outcome);
  ASSERT_FALSE(*outcome);
  EXPECT_EQ(outcome->error().text(), "a background job was dropped before it finished");
}

TEST(ComputeRunBackground, TheJobRunsToItsEndWhenTheAwaitingTaskIsCancelled) {
  std::promise<void> started;
  std::promise<void> release;
  std::promise<int> finished;
  auto task = spawn(compute_run_background(
      [&started, &finished, gate = release.get_future().share()] {
        started.set_value();
        gate.wait();
        finished.set_value(42);
        return 0;
      }));
  // Cancelling before the closure has started would test something else, so the job must first be
  // known to be running.
  started.get_future().wait();
  task.cancel();
  // The task ends as cancelled while the job is still stuck at the gate; waiting here would hang
  // if cancellation had to wait for the job.
  auto outcome = task.wait();
  ASSERT_FALSE(outcome);
  EXPECT_TRUE(outcome.error().is_cancelled());
  release.set_value();
  // Also keeps the promises alive until the job has made its last use of them.
  EXPECT_EQ(finished.get_future().get(), 42);
}

TEST(ComputeRunBackground, VoidClosures) {
  int calls = 0;
  auto outcome = block_on(compute_run_background([&calls] { ++calls; }));
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(*outcome);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace quillory
