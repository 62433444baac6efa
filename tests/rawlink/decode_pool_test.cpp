// The decode pool: named threads, a bound on concurrent work (LibRaw's OpenMP included), pools
// replaced while work still runs on the old one.
#include "rawlink/decode_pool.h"

#include <gtest/gtest.h>
#include <omp.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <latch>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/rawlink/bridge_handle.h"
#include "tests/support/dng_writer.h"

namespace quillory::rawlink {
namespace {

std::string this_thread_name() {
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

TEST(DecodePool, ThreadsAreNamedByIndexAndLibrawParallelWorkStaysOnThem) {
  DecodePool pool(3);
  std::mutex m;
  std::set<std::string> names;
  std::vector<int> omp_threads;
  std::vector<std::thread> callers;
  std::latch all_in(3);
  for (int i = 0; i < 3; ++i) {
    callers.emplace_back([&] {
      pool.run([&] {
        all_in.arrive_and_wait();  // three jobs at once: each is on its own pool thread
        std::lock_guard lock(m);
        names.insert(this_thread_name());
        omp_threads.push_back(omp_get_max_threads());
      });
    });
  }
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(names, (std::set<std::string>{"quillory-raw-0", "quillory-raw-1", "quillory-raw-2"}));
  for (int n : omp_threads) EXPECT_EQ(n, 1);
}

TEST(DecodePool, ManyCallersNeverRunMoreJobsAtOnceThanThePoolHasThreads) {
  DecodePool pool(2);
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < 12; ++i) {
    callers.emplace_back([&] {
      pool.run([&] {
        const int now = ++running;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        // Each job stays until two have run together (or a generous deadline passes), so that a
        // loaded machine cannot hide a pool that runs its jobs one at a time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (most.load() < 2 && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        --running;
      });
    });
  }
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(most.load(), 2);
}

TEST(DecodePool, AJobFromAPoolThreadRunsInPlaceAndFailuresReachTheCaller) {
  DecodePool pool(1);
  bool nested_ran = false;
  pool.run([&] { pool.run([&] { nested_ran = true; }); });  // would wait forever if queued
  EXPECT_TRUE(nested_ran);
  EXPECT_THROW(pool.run([] { throw std::runtime_error("boom"); }), std::runtime_error);
  bool after = false;
  pool.run([&] { after = true; });
  EXPECT_TRUE(after);
}

TEST(DecodePool, ProcessPoolRunsOnTheCallerUntilALimitIsSetThenOnItsThreads) {
  std::string where;
  run_on_decode_pool([&] { where = this_thread_name(); });
  EXPECT_EQ(where, this_thread_name());

  ASSERT_TRUE(set_decode_thread_limit(0));  // 0 counts as one thread
  run_on_decode_pool([&] { where = this_thread_name(); });
  EXPECT_EQ(where, "quillory-raw-0");

  // A job that started on a four-thread pool finishes there after the pool is replaced.
  ASSERT_TRUE(set_decode_thread_limit(4));
  std::latch started(1);
  std::latch release(1);
  std::string old_pool_thread;
  std::thread caller([&] {
    run_on_decode_pool([&] {
      started.count_down();
      release.wait();
      old_pool_thread = this_thread_name();
    });
  });
  started.wait();
  ASSERT_TRUE(set_decode_thread_limit(2));
  ASSERT_TRUE(set_decode_thread_limit(2));  // same size: kept
  release.count_down();
  caller.join();
  EXPECT_EQ(old_pool_thread.rfind("quillory-raw-", 0), 0u);
  std::set<std::string> names;
  std::latch both(2);
  std::mutex m;
  std::vector<std::thread> callers;
  for (int i = 0; i < 2; ++i) {
    callers.emplace_back([&] {
      run_on_decode_pool([&] {
        both.arrive_and_wait();
        std::lock_guard lock(m);
        names.insert(this_thread_name());
      });
    });
  }
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(names, (std::set<std::string>{"quillory-raw-0", "quillory-raw-1"}));
}

// Threads of this process with the given name prefix, as the kernel lists them.
int threads_named(const std::string& prefix) {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name.rfind(prefix, 0) == 0) ++count;
  }
  return count;
}

// A joined thread's task entry can outlive the join for a moment while the kernel reaps it, so
// a count that must fall is read until it does, within a bound far above that moment.
int threads_named_once_settled(const std::string& prefix, int expected) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int count = threads_named(prefix);
  while (count != expected && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    count = threads_named(prefix);
  }
  return count;
}

TEST(DecodePool, BridgeLibraryBuildsAndReplacesItsNamedPool) {
  const testing::BridgeHandle& b = testing::BridgeHandle::get();
  const int before = threads_named("quillory-raw-");
  ASSERT_EQ(b.set_thread_limit(3), 0);
  EXPECT_EQ(threads_named("quillory-raw-"), before + 3);
  ASSERT_EQ(b.set_thread_limit(3), 0);
  EXPECT_EQ(threads_named("quillory-raw-"), before + 3);
  ASSERT_EQ(b.set_thread_limit(1), 0);
  // The idle old pool has shut down.
  EXPECT_EQ(threads_named_once_settled("quillory-raw-", before + 1), before + 1);

  // Decodes from many callers still work through a one-thread pool.
  const std::vector<std::uint8_t> file = testing::write_dng({});
  std::atomic<int> ok{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < 4; ++i) {
    callers.emplace_back([&] {
      if (testing::bridge_decode(file).status == 0) ++ok;
    });
  }
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(ok.load(), 4);
}

}  // namespace
}  // namespace quillory::rawlink
