// The sync loop against a real library folder, with the library's clock set by the test; the
// loop's own 500 ms tick runs in real time, so each check waits for a condition under a deadline.
#include "core/sync/runtime/sync_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "core/compute/task.h"
#include "core/oplog/oplog.h"
#include "core/oplog/store.h"
#include "tests/core/library/open_fixture.h"
#include "tests/support/captured_log.h"

namespace quillory {
namespace {

using namespace std::chrono_literals;

// Checks about every 20 ms until the limit. The last check after the deadline counts a condition
// that came true during the final sleep. The deadline uses real time, so moving the library's fake
// clock does not affect it.
bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return condition();
}

class SyncLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)log.take();
    testing::make_library_root(root());
    context = testing::make_context(dir / "local");
    // Has to be set before the library is opened with this context; the tests later move the
    // library's time through the same shared object.
    context.clock = clock;
    auto opened = testing::open_library_stages(root(), context);
    ASSERT_TRUE(opened) << opened.error().message();
    library = *opened;
  }

  std::filesystem::path root() const { return dir / "library"; }

  void change(int value) {
    ASSERT_TRUE(library_setting_set(*library, "test.key", Json(value)));
  }
  std::uint64_t waiting() const {
    auto connection = library->pool.acquire();
    return store_outbox_stats(**connection).value().count;
  }
  // Counts this computer's segment files. With the error code overload a folder that does not
  // exist yet gives an empty range, so the count is 0 instead of an exception.
  std::size_t segments() const {
    std::error_code ec;
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(device_sync_dir(root(), library->identity.id), ec)) {
      if (entry.path().extension() == ".ndjson") ++count;
    }
    return count;
  }
  // Signals first and then waits for the task to end, so what the caller checks afterwards already
  // includes any last flush.
  void stop(SyncLoopHandle handle) {
    handle.fire_stop();
    ASSERT_TRUE(block_on(handle.task.join()));
  }

  testing::CapturedLog& log = testing::CapturedLog::instance();
  testing::TempDir dir;
  std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
  DeviceContext context;
  LibraryHandle library;
};

TEST_F(SyncLoopTest, FlushesABurstOnceItHasBeenQuietAndMakesALastFlushAtStop) {
  SyncLoopHandle loop = sync_loop_start(library);
  change(1);
  change(2);
  // The newest change is younger than the quiet period on the library's clock: nothing goes.
  std::this_thread::sleep_for(1200ms);
  EXPECT_EQ(waiting(), 2u);
  // Exactly the 2000 ms quiet period, so the burst becomes due at the next tick.
  clock->advance(2000);
  ASSERT_TRUE(eventually([&] { return waiting() == 0; }));
  // Both changes went out together in one segment.
  EXPECT_EQ(segments(), 1u);

  // Stopped at once, long before this change has been quiet for 2000 ms: the last flush does not
  // wait for the quiet period.
  change(3);
  stop(std::move(loop));
  EXPECT_EQ(waiting(), 0u) << "the stop makes a last flush";
  EXPECT_EQ(segments(), 2u);
}

TEST_F(SyncLoopTest, AFullBatchGoesAtOnce) {
  // 500 is the count at which a flush is due without any quiet period, and the test never advances
  // the clock.
  for (int i = 0; i < 500; ++i) change(i);
  SyncLoopHandle loop = sync_loop_start(library);
  ASSERT_TRUE(eventually([&] { return waiting() == 0; }));
  stop(std::move(loop));
}

TEST_F(SyncLoopTest, OfflineLinkNeitherFlushesNorMakesALastFlush) {
  // The folder does not answer the share poll's probes either.
  std::filesystem::rename(dot_dir(root()), dir / "hidden");
  // A single unanswered mark does not make the link offline; the second one, after the full
  // waiting time, does.
  share_link_mark_unanswered(*library);
  clock->advance(kShareOfflineAfterMs);
  share_link_mark_unanswered(*library);
  ASSERT_EQ(share_link_state(*library), LinkState::Offline);
  SyncLoopHandle loop = sync_loop_start(library);
  change(1);
  // Longer than the quiet period, so only the offline link can be holding the flush back.
  clock->advance(5000);
  std::this_thread::sleep_for(1200ms);
  EXPECT_EQ(share_link_state(*library), LinkState::Offline);
  stop(std::move(loop));
  EXPECT_EQ(waiting(), 1u);
  // Put back before counting, because a hidden folder would give 0 segments whatever had been
  // written.
  std::filesystem::rename(dir / "hidden", dot_dir(root()));
  EXPECT_EQ(segments(), 0u);
}

TEST_F(SyncLoopTest, ThePollBringsAnOfflineLinkBackThroughDrainingAndSendsWhatWaited) {
  share_link_mark_unanswered(*library);
  clock->advance(kShareOfflineAfterMs);
  share_link_mark_unanswered(*library);
  change(1);
  SyncLoopHandle loop = sync_loop_start(library);
  // The test never marks the link as answered here. The folder is in place, so the loop's own poll
  // has to find it and bring the link back before the change can go out.
  ASSERT_TRUE(eventually([&] { return share_link_state(*library) == LinkState::Online && waiting() == 0; }));
  EXPECT_EQ(library->last_sync_ms.load(), clock->now());
  stop(std::move(loop));
}

TEST_F(SyncLoopTest, DrainingLinkMakesTheLastFlush) {
  share_link_mark_unanswered(*library);
  clock->advance(kShareOfflineAfterMs);
  share_link_mark_unanswered(*library);
  // An answer after being offline leads to Draining, not straight to Online. In that state a stop
  // still flushes, unlike when offline.
  share_link_mark_answered(*library, false);
  ASSERT_EQ(share_link_state(*library), LinkState::Draining);
  SyncLoopHandle loop = sync_loop_start(library);
  change(1);
  stop(std::move(loop));
  EXPECT_EQ(waiting(), 0u);
}

TEST_F(SyncLoopTest, AFailedFlushWaitsThirtySecondsEvenWhenTheWallClockGoesBack) {
  // A file where this computer's segment folder belongs: publishing fails, the folder answers.
  const std::filesystem::path own = device_sync_dir(root(), library->identity.id);
  std::filesystem::create_directories(own.parent_path());
  std::ofstream(own) << "in the way";
  SyncLoopHandle loop = sync_loop_start(library);
  change(1);
  clock->advance(5000);
  // The failure must be seen before the obstacle is removed, or the first attempt might succeed
  // and no retry delay would start.
  ASSERT_TRUE(eventually([&] { return testing::CapturedLog::count(log.take(), "op log: flush failed") > 0; }));
  std::filesystem::remove(own);
  // The two moves together leave the wall clock one day ahead, while only about 2.4 s of real time
  // pass, far less than the 30 s delay.
  clock->advance(-86'400'000);  // a day back, then far forward: neither ends the delay
  std::this_thread::sleep_for(1200ms);
  clock->advance(2 * 86'400'000);
  std::this_thread::sleep_for(1200ms);
  // Rules out the other reason for a change to stay waiting: the link is online, so it is the
  // delay that holds it.
  EXPECT_EQ(share_link_state(*library), LinkState::Online);
  EXPECT_EQ(waiting(), 1u) << "tried again within the retry delay";
  stop(std::move(loop));
  EXPECT_EQ(waiting(), 0u) << "the last flush is not held back";
}

TEST_F(SyncLoopTest, StartingASecondLoopForTheCatalogueEndsTheFirst) {
  SyncLoopHandle first = sync_loop_start(library);
  change(1);
  // Nothing here stops the first loop by hand. Starting another one for the same catalogue does
  // that, so two loops do not go on flushing the same outbox.
  SyncLoopHandle second = sync_loop_start(library);
  // The first loop was told to stop by the second start and made its last flush.
  ASSERT_TRUE(eventually([&] { return first.task.is_finished(); }));
  EXPECT_EQ(waiting(), 0u);
  EXPECT_FALSE(second.task.is_finished());
  stop(std::move(second));
  // The first loop has already ended; signalling and joining it must still succeed.
  stop(std::move(first));
}

}  // namespace
}  // namespace quillory
