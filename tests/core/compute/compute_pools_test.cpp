/*
 * Checks how ComputePools, built from a core count and a memory size, replaces its foreground and
 * background pools when the mode changes. The resize tests take both pool handles before and after
 * a resize and compare them: equal pointers mean the pool was kept, different ones that it was
 * rebuilt. The last test follows a mode change through gates that were built before it.
 */
#include "core/compute/compute_pools.h"

#include <gtest/gtest.h>

#include <memory>


namespace quillory {
namespace {

// Holding both pointers keeps the old pools alive across a resize, so a new pool can't land on an
// old address and make a rebuild look like a kept pool.
struct PoolHandles {
  std::shared_ptr<ThreadPool> foreground;
  std::shared_ptr<ThreadPool> background;
};

// The read guard ends with this call, so no guard is held when a test goes on to resize.
PoolHandles handles(const ComputePools& pools) {
  auto guard = pools.read();
  return {guard.foreground(), guard.background()};
}

TEST(ComputePoolsResize, AutoToLightOnSixteenCoresRebuildsBothPools) {
  ComputePools pools(16, 32 * kGiB);
  const PoolHandles before = handles(pools);
  EXPECT_EQ(before.foreground->thread_count(), 16u);
  EXPECT_EQ(before.background->thread_count(), 4u);

  pools.resize(PerformanceMode::Light);
  const PoolHandles after = handles(pools);
  EXPECT_NE(after.foreground, before.foreground);
  EXPECT_NE(after.background, before.background);
  EXPECT_EQ(after.foreground->thread_count(), 14u);
  EXPECT_EQ(after.background->thread_count(), 2u);
  EXPECT_EQ(pools.read().mode(), PerformanceMode::Light);
  EXPECT_FALSE(pools.budget().parallel_background_jobs);
}

TEST(ComputePoolsResize, LightToFullOnSixCoresRebuildsOnlyTheForegroundPool) {
  ComputePools pools(6, 8 * kGiB);
  pools.resize(PerformanceMode::Light);
  const PoolHandles light = handles(pools);
  EXPECT_EQ(light.foreground->thread_count(), 4u);
  EXPECT_EQ(light.background->thread_count(), 1u);

  pools.resize(PerformanceMode::Full);
  const PoolHandles full = handles(pools);
  EXPECT_NE(full.foreground, light.foreground);
  EXPECT_EQ(full.foreground->thread_count(), 6u);
  // The background size is 1 thread under both modes here, so the same pool object must survive
  // while the foreground grows from 4 to 6.
  EXPECT_EQ(full.background, light.background);
  const ComputeBudget budget = pools.budget();
  EXPECT_TRUE(budget.parallel_background_jobs);
  EXPECT_TRUE(budget.background_ignores_activity);
}

TEST(ComputePoolsResize, TheSameModeTwiceRebuildsNothing) {
  ComputePools pools(8, 16 * kGiB);
  const PoolHandles before = handles(pools);
  pools.resize(PerformanceMode::Auto);
  const PoolHandles after = handles(pools);
  EXPECT_EQ(after.foreground, before.foreground);
  EXPECT_EQ(after.background, before.background);
}

TEST(ComputePoolsInit, ZeroCoresCountAsOne) {
  ComputePools pools(0, 0);
  EXPECT_EQ(pools.logical_cores(), 1u);
  EXPECT_EQ(pools.total_memory_bytes(), 0u);
  const PoolHandles h = handles(pools);
  EXPECT_EQ(h.foreground->thread_count(), 1u);
  EXPECT_EQ(h.background->thread_count(), 1u);
}

TEST(BackgroundGates, HoldBackExactlyWhileTheLightProfileIsInForce) {
  ComputePools pools(16, 32 * kGiB);  // auto: full
  const BackgroundGate slot(pools, BackgroundGate::Flag::ParallelBackgroundJobs);
  const BackgroundGate activity(pools, BackgroundGate::Flag::BackgroundIgnoresActivity);
  EXPECT_FALSE(slot.holds_back());
  EXPECT_FALSE(activity.holds_back());
  // Both gates exist before this resize, so they must look up the current budget when asked, not
  // remember the one they started with.
  pools.resize(PerformanceMode::Light);
  EXPECT_TRUE(slot.holds_back());
  EXPECT_TRUE(activity.holds_back());
}

}  // namespace
}  // namespace quillory
