#include "platform/threads.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace quillory::platform {
namespace {

int own_nice() { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }

TEST(ThreadPriority, LowersOnlyTheCallingThread) {
  const int before = own_nice();
  int lowered = 0;
  bool ok = false;
  std::thread([&] {
    ok = lower_current_thread_priority().has_value();
    lowered = own_nice();
  }).join();
  ASSERT_TRUE(ok);
  EXPECT_EQ(lowered, std::max(before, kBelowNormalNice));
  EXPECT_EQ(own_nice(), before);
}

TEST(ThreadPriority, AThreadAlreadyLowerStaysLower) {
  int after = 0;
  std::thread([&] {
    ASSERT_EQ(setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 15), 0);
    ASSERT_TRUE(lower_current_thread_priority());
    after = own_nice();
  }).join();
  EXPECT_EQ(after, 15);
}

}  // namespace
}  // namespace quillory::platform
