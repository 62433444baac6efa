/*
 * Tests the thread pool from two sides: the threads ComputePools sets up, with their names,
 * priorities and counts, and ThreadPool itself with its start handler, queue, on-demand growth and
 * parallel_for. Latches and shared futures keep threads busy on purpose, so that queueing and
 * thread counts can be checked without relying on timing. Row counters and sums show that a
 * parallel range was covered completely.
 */
#include "core/compute/thread_pool.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <latch>
#include <thread>
#include <chrono>
#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/compute/compute_pools.h"
#include "platform/threads.h"

namespace quillory {
namespace {

struct ThreadSeen {
  std::string name;
  int nice;
  int policy;
};

// Runs one job per thread at the same time (each waits for all), so every thread is seen once.
std::vector<ThreadSeen> visit_every_thread(ThreadPool& pool) {
  const std::size_t n = pool.thread_count();
  std::latch all_running(static_cast<std::ptrdiff_t>(n));
  // Sized once up front, because the jobs keep references to the elements and a growing vector
  // would move them.
  std::vector<std::promise<ThreadSeen>> seen(n);
  for (std::size_t i = 0; i < n; ++i) {
    pool.submit([&all_running, &promise = seen[i]] {
      // Holds this thread until all n jobs have started, so no thread can take two of them. It
      // needs as many free threads as thread_count() reports; with one permanently busy it would
      // never return.
      all_running.arrive_and_wait();
      // On Linux the nice value belongs to the single thread, hence the thread id. The 0 asks for
      // the calling thread's own policy.
      promise.set_value({platform::current_thread_name(), getpriority(PRIO_PROCESS, gettid()), sched_getscheduler(0)});
    });
  }
  std::vector<ThreadSeen> out;
  for (auto& promise : seen) out.push_back(promise.get_future().get());
  return out;
}

TEST(ComputePoolsThreads, BackgroundThreadsAreNamedByIndexAndRunBelowNormal) {
  // 12 cores and 16 GiB give a full profile with a 3-thread background pool.
  ComputePools pools(12, 16 * kGiB);
  auto background = pools.read().background();
  ASSERT_EQ(background->thread_count(), 3u);
  std::set<std::string> names;
  for (const ThreadSeen& seen : visit_every_thread(*background)) {
    names.insert(seen.name);
    // A higher nice value means a lower priority, so "below normal" is a lower bound here.
    EXPECT_GE(seen.nice, platform::kBelowNormalNice) << seen.name;
  }
  EXPECT_EQ(names, (std::set<std::string>{"quillory-bg-0", "quillory-bg-1", "quillory-bg-2"}));

  auto foreground = pools.read().foreground();
  // The test's own nice value is the reference, not a fixed 0, so the check also holds when the
  // whole run is started at another priority.
  const int normal = getpriority(PRIO_PROCESS, gettid());
  for (const ThreadSeen& seen : visit_every_thread(*foreground)) {
    EXPECT_EQ(seen.name.rfind("quillory-fg-", 0), 0u) << seen.name;
    EXPECT_EQ(seen.nice, normal) << seen.name;
  }
}

// The import's threads are normal threads marked as batch work, so that beside busy programs they
// keep a fair share of the processors; one core is left to the foreground.
TEST(ComputePoolsThreads, ImportThreadsAreBatchWorkAtNormalNiceOnAllCoresButOneAndHelpersAtTheLowestNiceOnePerCore) {
  ComputePools pools(6, 8 * kGiB);
  auto imports = pools.read().import_pool();
  auto helpers = pools.read().helpers();
  // The references stay valid because the two shared pointers above hold the pools through the
  // loop. 6 cores give 5 import threads and 6 helpers.
  const struct {
    ThreadPool& pool;
    const char* prefix;
    std::size_t threads;
    int policy;
    int nice;
  } cases[] = {{*imports, "quillory-imp-", 5, SCHED_BATCH, 0}, {*helpers, "quillory-help-", 6, SCHED_OTHER, platform::kLowestNice}};
  for (const auto& expected : cases) {
    ASSERT_EQ(expected.pool.thread_count(), expected.threads) << expected.prefix;
    std::set<std::string> names;
    for (const ThreadSeen& seen : visit_every_thread(expected.pool)) {
      names.insert(seen.name);
      EXPECT_EQ(seen.policy, expected.policy) << seen.name;
      EXPECT_EQ(seen.nice, expected.nice) << seen.name;
    }
    EXPECT_EQ(names.size(), expected.threads);
    // The set is sorted, so this looks at the first name as a sample for the pool.
    EXPECT_EQ(names.begin()->rfind(expected.prefix, 0), 0u) << *names.begin();
  }
  // One core less one would leave no thread at all, so the import pool keeps a minimum of one.
  EXPECT_EQ(ComputePools(1, 8 * kGiB).read().import_pool()->thread_count(), 1u);

  pools.resize(PerformanceMode::Full);
  // A mode change must leave these two pools as they are: the same objects, not equal
  // replacements.
  EXPECT_EQ(pools.read().import_pool(), imports);
  EXPECT_EQ(pools.read().helpers(), helpers);
}

TEST(ThreadPool, StartHandlerRunsOnEveryThreadWithItsIndex) {
  std::mutex mutex;
  std::set<std::size_t> indexes;
  std::latch started(4);
  auto pool = ThreadPool::start("test-pool-", 4, [&](std::size_t index) {
    {
      std::lock_guard lock(mutex);
      indexes.insert(index);
    }
    started.count_down();
  });
  ASSERT_TRUE(pool);
  // The latch, not the return of start(), tells that the four handlers are through; they use
  // locals of this test.
  started.wait();
  EXPECT_EQ(indexes, (std::set<std::size_t>{0, 1, 2, 3}));
}

TEST(ThreadPool, QueuedJobsFinishAfterTheLastHandleIsGone) {
  auto pool = ThreadPool::start("test-pool-", 1).value();
  std::promise<void> release;
  std::promise<int> finished;
  // Occupies the only thread, so the next job is certainly still queued when the last handle goes.
  pool->submit([gate = release.get_future().share()] { gate.wait(); });
  pool->submit([&finished] { finished.set_value(7); });
  pool.reset();
  release.set_value();
  EXPECT_EQ(finished.get_future().get(), 7);
}

// The blocking pool's rule: no thread before a job needs one, one more for each job that finds
// every thread busy, and never more than the most; the jobs beyond it wait their turn.
TEST(ThreadPool, AnOnDemandPoolStartsAThreadOnlyForAJobThatFindsEveryThreadBusy) {
  constexpr std::size_t kMost = 4;
  auto pool = ThreadPool::start_on_demand("test-demand-", kMost);
  EXPECT_EQ(pool->started_threads(), 0u);
  std::promise<void> release;
  const std::shared_future<void> gate = release.get_future().share();
  std::latch held(3);
  for (int i = 0; i < 3; ++i) {
    pool->submit([gate, &held] {
      held.count_down();
      gate.wait();
    });
  }
  held.wait();
  EXPECT_EQ(pool->started_threads(), 3u);
  std::atomic<int> finished = 0;
  std::latch all_finished(3);
  for (int i = 0; i < 3; ++i) {
    pool->submit([gate, &finished, &all_finished] {
      gate.wait();
      ++finished;
      all_finished.count_down();
    });
  }
  // The first of these three jobs finds 3 busy threads and brings the fourth; the other two find
  // the limit of 4 reached and queue. Nothing waits in between, so the new thread must be counted
  // by the time submit returns.
  EXPECT_EQ(pool->started_threads(), kMost);
  release.set_value();
  all_finished.wait();
  EXPECT_EQ(finished.load(), 3);
  EXPECT_EQ(pool->started_threads(), kMost);
}

TEST(ParallelFor, VisitsEveryRowOnceAcrossThreads) {
  auto pool = ThreadPool::start("test-pool-", 4).value();
  constexpr std::size_t kRows = 1000;
  std::vector<std::atomic<int>> visits(kRows);
  // The counters are read right after this call, so it may not return before the last row has
  // ended.
  pool->parallel_for(0, kRows, [&](std::size_t row) { visits[row].fetch_add(1); });
  for (std::size_t row = 0; row < kRows; ++row) ASSERT_EQ(visits[row].load(), 1) << row;

  pool->parallel_for(5, 5, [](std::size_t) { FAIL() << "an empty range runs nothing"; });
}

TEST(ParallelFor, LowerHelpersTakeRowsOneAtATimeBesideThePoolsOwn) {
  auto pool = ThreadPool::start("test-own-", 1).value();
  auto helpers = ThreadPool::start("test-helper-", 3).value();
  constexpr std::size_t kRows = 400;
  std::vector<std::atomic<int>> visits(kRows);
  std::mutex mutex;
  std::set<std::string> names;
  pool->parallel_for(
      0, kRows,
      [&](std::size_t row) {
        visits[row].fetch_add(1);
        {
          std::lock_guard lock(mutex);
          names.insert(platform::current_thread_name());
        }
        // Makes the range last long enough for both pools to join in; with instant rows the first
        // thread could finish them before another woke up.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      },
      helpers.get());
  for (std::size_t row = 0; row < kRows; ++row) ASSERT_EQ(visits[row].load(), 1) << row;
  EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const std::string& name) { return name.starts_with("test-helper-"); }));
  EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const std::string& name) { return name.starts_with("test-own-"); }));

  // Helpers that never get a processor leave the range to the others.
  std::promise<void> release;
  const std::shared_future<void> gate = release.get_future().share();
  // Blocks all three helpers, so parallel_for has to finish without waiting for them. The rows 0
  // to 99 add up to 4950.
  for (std::size_t i = 0; i < helpers->thread_count(); ++i) helpers->submit([gate] { gate.wait(); });
  std::atomic<std::size_t> sum{0};
  pool->parallel_for(0, 100, [&](std::size_t row) { sum.fetch_add(row); }, helpers.get());
  EXPECT_EQ(sum.load(), 4950u);
  release.set_value();
}

TEST(ParallelFor, RethrowsTheFirstFailureAfterAllCallsEnded) {
  auto pool = ThreadPool::start("test-pool-", 3).value();
  std::atomic<int> running{0};
  EXPECT_THROW(pool->parallel_for(0, 500,
                                  [&](std::size_t row) {
                                    running.fetch_add(1);
                                    // Throwing here skips the subtraction below, so row 17 stays
                                    // counted. Another row still running when the exception
                                    // arrives would push the count above 1.
                                    if (row == 17) throw std::runtime_error("bad row");
                                    running.fetch_sub(1);
                                  }),
               std::runtime_error);
  EXPECT_EQ(running.load(), 1);  // only the failing call is left counted: no call outlives us
}

TEST(ParallelFor, NestedInsideAJobOfTheSamePoolCompletes) {
  auto pool = ThreadPool::start("test-pool-", 1).value();
  std::promise<std::size_t> done;
  pool->submit([&pool, &done] {
    std::atomic<std::size_t> sum{0};
    // The pool's single thread is busy with this very job, so the caller must work through the
    // rows itself; waiting for another thread would be a deadlock.
    pool->parallel_for(0, 100, [&](std::size_t row) { sum.fetch_add(row); });
    done.set_value(sum.load());
  });
  EXPECT_EQ(done.get_future().get(), 4950u);
}

}  // namespace
}  // namespace quillory
