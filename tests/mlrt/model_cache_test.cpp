#include "mlrt/model_cache.h"

#include "core/compute/compute_pools.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace quillory {
namespace {

struct Runner {
  SessionThreading made_with;
};

class ModelCacheTest : public ::testing::Test {
 protected:
  ModelCache<Runner>::Loader counting(std::chrono::milliseconds delay = {}) {
    return [this, delay](const SessionThreading& threading) -> ModelCache<Runner>::Loaded {
      ++loads;
      std::this_thread::sleep_for(delay);
      return std::make_shared<Runner>(Runner{threading});
    };
  }
  ModelCache<Runner>::Loaded get(SessionThreading key, ModelCache<Runner>::Loader loader) {
    return block_on(cache.get_or_load(key, std::move(loader))).value();
  }
  ModelCache<Runner> cache;
  std::atomic<int> loads{0};
};

TEST_F(ModelCacheTest, SimultaneousRequestsWithOneKeyShareOneLoad) {
  auto first = spawn(cache.get_or_load({4, false}, counting(std::chrono::milliseconds(100))));
  auto second = spawn(cache.get_or_load({4, false}, counting()));
  auto a = first.wait().value();
  auto b = second.wait().value();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(a->get(), b->get());
}

TEST_F(ModelCacheTest, AFailedLoadIsNotKeptAndAPanickingOneLeavesTheCacheUsable) {
  auto failed = get({2, false}, [](const SessionThreading&) -> ModelCache<Runner>::Loaded {
    return make_unexpected(std::string("the model is not installed"));
  });
  EXPECT_EQ(failed.error(), "the model is not installed");
  auto panicked = get({2, false}, [](const SessionThreading&) -> ModelCache<Runner>::Loaded {
    throw std::runtime_error("bad weights");
  });
  ASSERT_FALSE(panicked);
  EXPECT_TRUE(panicked.error().starts_with("the model load stopped: ")) << panicked.error();
  EXPECT_NE(panicked.error().find("bad weights"), std::string::npos);
  EXPECT_TRUE(get({2, false}, counting()));
  EXPECT_EQ(loads, 1);
}

TEST_F(ModelCacheTest, ANewKeyReplacesTheRunnerWhileAHolderKeepsTheOldOne) {
  auto old_runner = get({2, false}, counting()).value();
  auto same = get({2, false}, counting()).value();
  EXPECT_EQ(same.get(), old_runner.get());
  auto resized = get({6, false}, counting()).value();
  EXPECT_EQ(loads, 2);
  EXPECT_NE(resized.get(), old_runner.get());
  EXPECT_EQ(resized->made_with.intra_threads, 6u);
  EXPECT_EQ(old_runner->made_with.intra_threads, 2u);  // still usable by whoever holds it
  ASSERT_TRUE(get({6, true}, counting()));  // spinning is part of the key too
  EXPECT_EQ(loads, 3);
}

TEST_F(ModelCacheTest, KeysFollowTheComputeBudgetSoAModeChangeReloadsTheRunner) {
  compute_pools_resize(PerformanceMode::Light);
  const SessionThreading light = scan_session_threading();
  EXPECT_EQ(light, (SessionThreading{compute_budget().scan_ml_threads, false}));
  EXPECT_EQ(interactive_session_threading(), (SessionThreading{compute_budget().interactive_ml_threads, true}));
  auto before = get(light, counting()).value();

  compute_pools_resize(PerformanceMode::Full);
  const SessionThreading full = scan_session_threading();
  EXPECT_EQ(full.intra_threads, compute_budget().scan_ml_threads);
  auto after = get(full, counting()).value();
  EXPECT_EQ(after->made_with, full);
  EXPECT_EQ(loads, light == full ? 1 : 2);
  compute_pools_resize(PerformanceMode::Auto);
}

}  // namespace
}  // namespace quillory
