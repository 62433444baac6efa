#include "platform/system_info.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <thread>

namespace quillory::platform {
namespace {

TEST(SystemInfo, ProcessorsFollowTheAffinityMask) {
  const unsigned count = logical_processor_count();
  EXPECT_GE(count, 1u);
  EXPECT_LE(count, std::max(1u, std::thread::hardware_concurrency()));

  // A thread limited to one processor sees one.
  unsigned seen = 0;
  std::thread([&seen] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    if (sched_setaffinity(0, sizeof(one), &one) == 0) seen = logical_processor_count();
  }).join();
  EXPECT_EQ(seen, 1u);
}

TEST(SystemInfo, ReportsSomePhysicalMemory) { EXPECT_GT(total_memory_bytes(), 64ull << 20); }

}  // namespace
}  // namespace quillory::platform
