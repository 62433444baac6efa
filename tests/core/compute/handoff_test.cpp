/*
 * Four threads hand 500 numbered jobs each to one Handoff, and the jobs note their number and the
 * thread they run on. Order is checked per producer; how the producers interleave is left open.
 */
#include "core/compute/handoff.h"

#include <gtest/gtest.h>

#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/threads.h"

namespace quillory {
namespace {

TEST(Handoff, RunsWhatEachThreadHandsOverInItsOrderOnTheHandoffThread) {
  constexpr int kThreads = 4;
  constexpr int kEach = 500;
  std::mutex mutex;
  std::vector<std::vector<int>> seen(kThreads);
  std::vector<std::string> runners;
  std::latch all_ran(kThreads * kEach);
  {
    Handoff handoff;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kEach; ++i) {
          handoff.hand([&, t, i] {
            {
              std::lock_guard lock(mutex);
              seen[t].push_back(i);
              // A name is added when it differs from the last one, so a single entry at the end
              // means one thread ran all the jobs.
              if (runners.empty() || runners.back() != platform::current_thread_name()) {
                runners.push_back(platform::current_thread_name());
              }
            }
            all_ran.count_down();
          });
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    // Waits for all 2000 jobs before the Handoff is destroyed, so the result doesn't depend on
    // what destruction does with queued jobs.
    all_ran.wait();
  }
  for (const std::vector<int>& one : seen) {
    ASSERT_EQ(one.size(), static_cast<std::size_t>(kEach));
    for (int i = 0; i < kEach; ++i) EXPECT_EQ(one[i], i);
  }
  EXPECT_EQ(runners, std::vector<std::string>{"quillory-handoff"});
}

}  // namespace
}  // namespace quillory
