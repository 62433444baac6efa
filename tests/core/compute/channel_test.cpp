#include "core/compute/channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "core/compute/race.h"
#include "core/compute/task.h"
#include "core/compute/runtime.h"

namespace quillory {
namespace {

using namespace std::chrono_literals;

TEST(Channel, AThreadBlocksOnAFullChannelAndEveryValueArrivesInOrder) {
  auto [sender, receiver] = bounded_channel<int>(4);
  std::thread producer([sender = std::move(sender)] {
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(sender.send_blocking(i));
  });
  auto received = block_on([](ChannelReceiver<int> from) -> asio::awaitable<std::vector<int>> {
    std::vector<int> values;
    for (;;) {
      std::optional<int> value = co_await from.receive();
      if (!value) break;
      values.push_back(*value);
    }
    co_return values;
  }(std::move(receiver)));
  producer.join();
  ASSERT_TRUE(received);
  ASSERT_EQ(received->size(), 40u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ((*received)[static_cast<std::size_t>(i)], i);
}

TEST(Channel, AReadyWaitThatLosesARaceLeavesTheValue) {
  auto [sender, receiver] = bounded_channel<int>(1);
  auto outcome = block_on([](ChannelSender<int> to, ChannelReceiver<int> from) -> asio::awaitable<std::optional<int>> {
    co_await race(from.ready(), sleep_for(10ms));  // nothing yet: the timer wins
    EXPECT_TRUE(to.try_send(7));
    EXPECT_FALSE(to.try_send(8)) << "full";
    co_await race(sleep_for(0ms), from.ready());
    co_return from.try_receive();
  }(sender, std::move(receiver)));
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, 7);
}

TEST(Channel, SendersSeeTheReceiverGoAndTheReceiverSeesTheSendersGo) {
  auto [sender, receiver] = bounded_channel<int>(1);
  ASSERT_TRUE(sender.try_send(1));
  std::thread blocked([&sender] { EXPECT_FALSE(sender.send_blocking(2)); });
  std::this_thread::sleep_for(20ms);
  { ChannelReceiver<int> gone = std::move(receiver); }
  blocked.join();
  EXPECT_FALSE(sender.receiver_alive());

  auto [lone_sender, lone_receiver] = bounded_channel<int>(2);
  ASSERT_TRUE(lone_sender.try_send(5));
  { ChannelSender<int> gone = std::move(lone_sender); }
  EXPECT_FALSE(lone_receiver.closed()) << "a value is left";
  EXPECT_EQ(lone_receiver.try_receive(), 5);
  EXPECT_TRUE(lone_receiver.closed());
}

}  // namespace
}  // namespace quillory
