/*
 * Checks the two halves of ShareLink. Probes run a read under a real timeout, one at a time, and
 * leave the state alone; the marks move the state between Online, Unanswered, Offline and Draining
 * according to the time since the first miss. The mark tests drive that time through a FakeClock,
 * so thirty seconds of silence cost no waiting.
 */
#include "core/library/share_link.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "core/compute/task.h"
#include "tests/core/library/open_fixture.h"

namespace quillory {
namespace {

using namespace std::chrono_literals;
using testing::FakeClock;

constexpr auto kShortTimeout = 200ms;

// False covers both a read that answered false and one that ran out of time; a task that itself
// fails is reported as a test failure.
bool probe(ShareLink& link, std::function<bool()> read, std::chrono::milliseconds timeout = kShortTimeout) {
  auto answered = block_on(link.probe(std::move(read), timeout));
  EXPECT_TRUE(answered);
  return answered && *answered;
}

TEST(ShareLinkProbe, AHungReadIsNotRepeatedUntilItEnds) {
  ShareLink link(std::make_shared<FakeClock>(), LinkState::Online);
  std::promise<void> release;
  // A shared_future can be copied, which the lambda needs to fit into a std::function.
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> reads{0};
  auto hanging = [&reads, released] {
    ++reads;
    released.wait();
    return true;
  };

  EXPECT_FALSE(probe(link, hanging));
  EXPECT_TRUE(link.probe_in_flight());
  // Answered at once, not after its (long) timeout, however busy the machine.
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(probe(link, hanging, 20s));
  EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
  EXPECT_EQ(reads.load(), 1);

  // The hung read must be let go first, or the loop below would never end; while it is in flight,
  // a new probe is answered false without reading.
  release.set_value();
  while (link.probe_in_flight()) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(probe(link, [&reads] {
    ++reads;
    return true;
  }));
  EXPECT_EQ(reads.load(), 2);
  EXPECT_EQ(link.state(), LinkState::Online);  // probing never moves the state
}

TEST(ShareLinkProbe, ProbesAtTheSameTimeReadOneAfterTheOther) {
  ShareLink link(std::make_shared<FakeClock>(), LinkState::Online);
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  auto read = [&running, &most] {
    const int now = ++running;
    int seen = most.load();
    // Keeps the highest count seen. A failed exchange reloads seen, so with now = 2 the loop ends
    // once 2 is stored or another thread has stored 2 or more.
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    // Holds each read open long enough for an overlap to show; four in a row take about 80 ms,
    // well inside the 2 s timeout.
    std::this_thread::sleep_for(20ms);
    --running;
    return true;
  };
  std::vector<Task<bool>> probes;
  // All four are started before any is waited for, otherwise they could not overlap.
  for (int i = 0; i < 4; ++i) probes.push_back(spawn(link.probe(read, 2s)));
  for (auto& probe : probes) EXPECT_TRUE(probe.wait().value());
  EXPECT_EQ(most.load(), 1);
}

TEST(ShareLinkProbe, AFailingReadAnswersFalse) {
  ShareLink link(std::make_shared<FakeClock>(), LinkState::Online);
  EXPECT_FALSE(probe(link, [] { return false; }));
  // An exception counts as no answer and does not leave the probe marked as in flight.
  EXPECT_FALSE(probe(link, []() -> bool { throw std::runtime_error("read failed"); }));
  EXPECT_FALSE(link.probe_in_flight());
}

class ShareLinkMarks : public ::testing::Test {
 protected:
  std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
  // Built from clock_, so it must be declared after it; both share one clock, which the tests
  // advance.
  ShareLink link_{clock_, LinkState::Online};
};

TEST_F(ShareLinkMarks, SilenceGoesOfflineAtTheFirstMissThirtySecondsAfterTheFirst) {
  // The misses fall at 0, 5 000 and so on up to 25 000 ms; the last advance brings the clock to 30
  // 000.
  for (int miss = 1; miss <= 6; ++miss) {
    link_.mark_unanswered();
    EXPECT_EQ(link_.state(), LinkState::Unanswered) << "miss " << miss;
    clock_->advance(5'000);
  }
  EXPECT_TRUE(link_.mark_unanswered());  // the seventh, 30 000 ms after the first
  EXPECT_EQ(link_.state(), LinkState::Offline);
}

TEST_F(ShareLinkMarks, OneAnswerRestartsTheSilence) {
  link_.mark_unanswered();
  clock_->advance(25'000);
  link_.mark_answered(false);
  EXPECT_EQ(link_.state(), LinkState::Online);
  link_.mark_unanswered();
  clock_->advance(29'999);
  // 54 999 ms after the very first miss, but only 29 999 after the one that followed the answer,
  // so the link is not offline yet.
  EXPECT_FALSE(link_.mark_unanswered());
  EXPECT_EQ(link_.state(), LinkState::Unanswered);
}

TEST_F(ShareLinkMarks, AfterAnOutageTheLinkDrainsUntilCaughtUp) {
  link_.mark_unanswered();
  clock_->advance(30'000);
  link_.mark_unanswered();
  ASSERT_EQ(link_.state(), LinkState::Offline);

  // After an outage, an answer passed with false leads to Draining, and only one with true leads
  // back to Online. From Unanswered, false is enough.
  link_.mark_answered(false);
  EXPECT_EQ(link_.state(), LinkState::Draining);
  EXPECT_TRUE(link_.mark_unanswered());  // straight back, no new 30 s wait
  EXPECT_EQ(link_.state(), LinkState::Offline);
  link_.mark_answered(false);
  link_.mark_answered(true);
  EXPECT_EQ(link_.state(), LinkState::Online);
}

TEST_F(ShareLinkMarks, AClockGoingBackwardsCountsAsNoTimePassed) {
  link_.mark_unanswered();
  // The second miss comes at -60 000 ms relative to the first, and the link must not go offline
  // for it.
  clock_->advance(-60'000);
  link_.mark_unanswered();
  EXPECT_EQ(link_.state(), LinkState::Unanswered);
}

TEST(ShareLinkStart, AnOfflineOpenedLinkBecomesOnlineAtItsFirstAnswer) {
  // Starting as Unanswered is not an outage, so the first answer skips Draining even with false.
  ShareLink link(std::make_shared<FakeClock>(), LinkState::Unanswered);
  link.mark_answered(false);
  EXPECT_EQ(link.state(), LinkState::Online);
}

TEST(LinkStateText, NamesEachState) {
  EXPECT_EQ(link_state_text(LinkState::Online), "online");
  EXPECT_EQ(link_state_text(LinkState::Unanswered), "unanswered");
  EXPECT_EQ(link_state_text(LinkState::Offline), "offline");
  EXPECT_EQ(link_state_text(LinkState::Draining), "draining");
}

}  // namespace
}  // namespace quillory
