// The batch loop the text and tag passes share, with steps of the test's own.
#include "core/scan/scan_pass.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace quillory {
namespace {

// A pending list the items drain, and the events as text.
struct FakePass {
  // An item leaves this list only when it finishes, so one that failed or stopped would be offered
  // again by the next batch.
  std::vector<int> pending;
  std::vector<std::string> events;
  std::vector<std::size_t> batch_sizes;
  int exports = 0;
  // This and the two below hold an item's value, not its position. The tests use no negative
  // items, so -1 matches none.
  int fail_at = -1;
  int stop_at = -1;
  int cancel_after = -1;
  CancelFlag cancel = cancel_flag_new();
  std::mutex mutex;

  ScanEvents sinks() {
    return ScanEvents{
        [this](std::uint32_t total) { events.push_back("started " + std::to_string(total)); },
        [this](std::uint32_t done, std::uint32_t total) {
          events.push_back("progress " + std::to_string(done) + "/" + std::to_string(total));
        },
        [this](std::uint32_t scanned, bool cancelled) {
          events.push_back("finished " + std::to_string(scanned) + (cancelled ? " cancelled" : ""));
        },
        [this](const std::string& message) { events.push_back("failed " + message); }};
  }
  ScanSteps<int> steps() {
    ScanSteps<int> s;
    s.count = [this]() -> Result<std::uint32_t, std::string> { return static_cast<std::uint32_t>(pending.size()); };
    s.batch = [this](std::uint32_t limit) -> Result<std::vector<int>, std::string> {
      std::lock_guard guard(mutex);
      // Copies the first items without removing them, and takes fewer when the list is shorter
      // than the limit.
      std::vector<int> out(pending.begin(), pending.begin() + std::min<std::size_t>(limit, pending.size()));
      batch_sizes.push_back(out.size());
      return out;
    };
    s.item = [this](const int& item, std::int64_t) -> asio::awaitable<Result<ScanItemEnd, std::string>> {
      // Both early ends come before the erase, so the item stays pending.
      if (item == fail_at) co_return make_unexpected(std::string("database error: full"));
      if (item == stop_at) co_return ScanItemEnd::StopBatch;
      {
        std::lock_guard guard(mutex);
        pending.erase(std::find(pending.begin(), pending.end(), item));
      }
      // The flag goes up after the erase and the item still returns Finished, so it is counted
      // before the pass stops.
      if (item == cancel_after) cancel->store(true);
      co_return ScanItemEnd::Finished;
    };
    s.after_batch = [this]() -> asio::awaitable<void> {
      ++exports;
      co_return;
    };
    return s;
  }
  Result<std::uint32_t, std::string> run() {
    ScanRunner runner;
    // The sinks and steps point into this object, which is sound because block_on returns only
    // once the pass is over.
    const ScanEvents reported = sinks();
    return block_on(scan_pass_run<int>(runner, cancel, reported, steps())).value();
  }
};

TEST(ScanPass, RunsBatchesUntilOneFinishesNothing) {
  FakePass pass;
  for (int i = 0; i < 33; ++i) pass.pending.push_back(i);
  EXPECT_EQ(pass.run().value(), 33u);
  // With 33 items the batches hold 32, then 1, then 0, and it is the empty one that ends the pass.
  EXPECT_EQ(pass.batch_sizes, (std::vector<std::size_t>{32, 1, 0}));
  // The step after a batch runs for the empty batch too, hence three and not two.
  EXPECT_EQ(pass.exports, 3);
  EXPECT_EQ(pass.events.front(), "started 33");
  // Event 0 is the start, so event n reports item n.
  EXPECT_EQ(pass.events[33], "progress 33/33");
  EXPECT_EQ(pass.events.back(), "finished 33");

  FakePass empty;
  EXPECT_EQ(empty.run().value(), 0u);
  EXPECT_EQ(empty.events, (std::vector<std::string>{"started 0", "finished 0"}));
  // An empty list still asks for one batch, and the step after it runs once.
  EXPECT_EQ(empty.exports, 1);
}

TEST(ScanPass, CancelFinishesTheAssetInFlightAndStops) {
  FakePass pass;
  pass.pending = {1, 2, 3};
  pass.cancel_after = 2;
  EXPECT_EQ(pass.run().value(), 2u);
  // Item 2 raised the flag and finished, while item 3 was never begun.
  EXPECT_EQ(pass.pending, (std::vector<int>{3}));
  EXPECT_EQ(pass.events.back(), "finished 2 cancelled");

  FakePass early;
  early.pending = {1};
  early.cancel->store(true);
  EXPECT_EQ(early.run().value(), 0u);
  // The total is counted and announced before the flag is looked at, so a start is reported even
  // here.
  EXPECT_EQ(early.events, (std::vector<std::string>{"started 1", "finished 0 cancelled"}));
}

TEST(ScanPass, AFailedAssetFailsTheBatchWithoutExportAndAStopEndsIt) {
  FakePass pass;
  pass.pending = {1, 2, 3};
  pass.fail_at = 3;
  EXPECT_EQ(pass.run().error(), "database error: full");
  // Items 1 and 2 had finished before the failure and stay finished; a failed batch does not put
  // them back.
  EXPECT_EQ(pass.pending, (std::vector<int>{3}));
  EXPECT_EQ(pass.events.back(), "failed database error: full");
  EXPECT_EQ(pass.exports, 0);

  FakePass stopped;
  stopped.pending = {1, 2};
  stopped.stop_at = 1;
  EXPECT_EQ(stopped.run().value(), 0u);  // the batch finished nothing: the pass ends
  EXPECT_EQ(stopped.pending, (std::vector<int>{1, 2}));
  EXPECT_EQ(stopped.events.back(), "finished 0");
}

}  // namespace
}  // namespace quillory
