#include "core/compute/byte_budget.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/compute/task.h"

namespace quillory {
namespace {

constexpr std::uint64_t kMiB = ByteBudget::kUnitBytes;

TEST(ByteBudget, ATakerWaitsUntilItsShareFitsAndTheLargestGoesAlone) {
  asio::io_context io;
  ByteBudget budget(100 * kMiB);
  std::optional<ByteBudget::Share> first, second, huge;
  auto take = [&](std::optional<ByteBudget::Share>& into, std::uint64_t bytes) -> asio::awaitable<void> {
    into = co_await budget.acquire(bytes);
  };
  spawn_on(io.get_executor(), take(first, 60 * kMiB));
  io.restart();
  io.poll();
  ASSERT_TRUE(first);
  EXPECT_EQ(budget.available_units(), 40u);
  // 60 more do not fit beside the first; a file above the whole budget comes after it, alone.
  spawn_on(io.get_executor(), take(second, 60 * kMiB - 1));
  spawn_on(io.get_executor(), take(huge, 7000 * kMiB));
  io.restart();
  io.poll();
  EXPECT_FALSE(second);
  EXPECT_FALSE(huge);
  first.reset();
  io.restart();
  io.poll();
  ASSERT_TRUE(second);
  EXPECT_FALSE(huge) << "the whole budget is not free while the second holds its share";
  second.reset();
  io.restart();
  io.poll();
  ASSERT_TRUE(huge);
  EXPECT_EQ(huge->size(), 100u);
  huge.reset();
  // Even an empty share counts one unit.
  spawn_on(io.get_executor(), take(first, 0));
  io.restart();
  io.run();
  EXPECT_EQ(first->size(), 1u);
}

// Where the newest request matters most, the newest taker that waits is served first, and one
// whose task went away takes nothing.
TEST(ByteBudget, NewestFirstServesTheLatestWaiterBeforeTheOlderOnes) {
  asio::io_context io;
  ByteBudget budget(100 * kMiB, ByteBudget::Order::NewestFirst);
  std::optional<ByteBudget::Share> held, older, newer;
  auto take = [&](std::optional<ByteBudget::Share>& into, std::uint64_t bytes) -> asio::awaitable<void> {
    into = co_await budget.acquire(bytes);
  };
  spawn_on(io.get_executor(), take(held, 100 * kMiB));
  io.restart();
  io.poll();
  ASSERT_TRUE(held);
  spawn_on(io.get_executor(), take(older, 60 * kMiB));
  Task<void> gone = spawn_on(io.get_executor(), take(older, 60 * kMiB));
  spawn_on(io.get_executor(), take(newer, 60 * kMiB));
  io.restart();
  io.poll();
  gone.cancel();
  held.reset();
  io.restart();
  io.poll();
  ASSERT_TRUE(newer);
  EXPECT_FALSE(older) << "an older taker was served first";
  newer.reset();
  io.restart();
  io.poll();
  ASSERT_TRUE(older);
  EXPECT_EQ(budget.available_units(), 40u) << "the cancelled taker holds a share";
}

}  // namespace
}  // namespace quillory
