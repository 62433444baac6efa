#include "core/observability/log_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace quillory {
namespace {

TEST(LogLineQueue, FullQueueDropsTheNewLineAndKeepsTheWaitingOnesInOrder) {
  LogLineQueue queue;
  for (std::size_t i = 0; i < kLogQueueCapacity; ++i) ASSERT_TRUE(queue.try_push(std::to_string(i)));
  EXPECT_FALSE(queue.try_push("one too many"));
  EXPECT_EQ(queue.dropped(), 1u);

  std::string line;
  for (std::size_t i = 0; i < kLogQueueCapacity; ++i) {
    ASSERT_TRUE(queue.try_pop(line));
    ASSERT_EQ(line, std::to_string(i));
  }
  EXPECT_FALSE(queue.try_pop(line));
  // Room again once the writer has taken lines.
  EXPECT_TRUE(queue.try_push("after"));
  ASSERT_TRUE(queue.try_pop(line));
  EXPECT_EQ(line, "after");
}

TEST(LogLineQueue, ManyProducersOneWaitingConsumerLoseNothingThatFits) {
  constexpr int kProducers = 8;
  constexpr int kPerProducer = 20'000;
  LogLineQueue queue(64);  // small, so producers lap the ring and some lines are dropped

  std::vector<int> next_expected(kProducers, 0);
  std::uint64_t received = 0;
  bool in_order = true;
  std::thread consumer([&] {
    std::string line;
    while (queue.pop_wait(line)) {
      const auto colon = line.find(':');
      const int producer = std::stoi(line.substr(0, colon));
      const int n = std::stoi(line.substr(colon + 1));
      if (n < next_expected[producer]) in_order = false;
      next_expected[producer] = n + 1;
      ++received;
    }
  });
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&queue, p] {
      for (int n = 0; n < kPerProducer; ++n) queue.try_push(std::to_string(p) + ":" + std::to_string(n));
    });
  }
  for (std::thread& t : producers) t.join();
  queue.close();
  consumer.join();

  EXPECT_TRUE(in_order);
  EXPECT_EQ(received + queue.dropped(), std::uint64_t{kProducers} * kPerProducer);
}

}  // namespace
}  // namespace quillory
