// The debounced inotify watch on real folders; each check waits for a condition under a deadline.
#include "platform/fs_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "tests/support/temp_dir.h"

namespace quillory::platform {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class Batches {
 public:
  FsBatchHandler handler() {
    return [this](FsBatch batch) {
      std::lock_guard lock(mutex_);
      batches_.push_back(std::move(batch));
      changed_.notify_all();
    };
  }
  // Waits until the paths reported so far hold every one of `wanted`.
  bool wait_for_paths(const std::set<fs::path>& wanted, std::chrono::seconds limit = 20s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
      std::set<fs::path> seen = paths_locked();
      return std::includes(seen.begin(), seen.end(), wanted.begin(), wanted.end());
    });
  }
  template <class Pred>
  bool wait_until(Pred pred, std::chrono::seconds limit = 20s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return pred(batches_); });
  }
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return batches_.size();
  }

 private:
  std::set<fs::path> paths_locked() const {
    std::set<fs::path> seen;
    for (const FsBatch& batch : batches_) {
      for (const FsEvent& event : batch.events) seen.insert(event.paths.begin(), event.paths.end());
    }
    return seen;
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<FsBatch> batches_;
};

void write_file(const fs::path& path) { std::ofstream(path) << "x"; }

TEST(FsWatch, SeesFilesInFoldersThatExistedAndInAFolderMadeAndFilledInOneBurst) {
  testing::TempDir dir;
  fs::create_directories(dir / "a" / "b");
  Batches batches;
  auto watcher = FsWatcher::start(dir.path(), {}, batches.handler());
  ASSERT_TRUE(watcher) << watcher.error();
  write_file(dir / "a" / "b" / "x.jpg");
  fs::create_directories(dir / "new" / "deep");
  write_file(dir / "new" / "deep" / "y.jpg");
  EXPECT_TRUE(batches.wait_for_paths({dir / "a" / "b" / "x.jpg", dir / "new", dir / "new" / "deep" / "y.jpg"}));
}

TEST(FsWatch, AThousandFilesArriveInAtMostOneBatchPerTick) {
  testing::TempDir dir;
  Batches batches;
  auto watcher = FsWatcher::start(dir.path(), {}, batches.handler());
  ASSERT_TRUE(watcher) << watcher.error();
  const auto started = std::chrono::steady_clock::now();
  std::set<fs::path> written;
  for (int i = 0; i < 1000; ++i) {
    const fs::path file = dir / ("f" + std::to_string(i) + ".jpg");
    write_file(file);
    written.insert(file);
  }
  ASSERT_TRUE(batches.wait_for_paths(written));
  // Never a batch per file: at most one per 100 ms tick, however slowly the files came.
  const auto ticks = (std::chrono::steady_clock::now() - started) / FsWatchOptions{}.tick;
  EXPECT_LE(batches.count(), static_cast<std::size_t>(ticks) + 1);
  EXPECT_LT(batches.count(), 1000u / 4);
}

TEST(FsWatch, AFolderBeyondTheWatchLimitIsReportedOnceAndPassedOverOnATimer) {
  testing::TempDir dir;
  fs::create_directories(dir / "watched");
  fs::create_directories(dir / "left");
  Batches batches;
  FsWatchOptions options;
  options.watch_limit = 2;  // the root and one folder
  options.unwatched_pass = 300ms;
  auto watcher = FsWatcher::start(dir.path(), options, batches.handler());
  ASSERT_TRUE(watcher) << watcher.error();
  // Two timed passes report the unwatched folder as modified; its failure was reported once.
  ASSERT_TRUE(batches.wait_until([&](const std::vector<FsBatch>& all) {
    int passes = 0;
    for (const FsBatch& batch : all) {
      for (const FsEvent& event : batch.events) passes += event.paths.front().filename() != "watched" ? 1 : 0;
    }
    return passes >= 2;
  }));
  std::size_t failures = 0;
  batches.wait_until([&](const std::vector<FsBatch>& all) {
    for (const FsBatch& batch : all) failures += batch.unwatched.size();
    return true;
  });
  EXPECT_EQ(failures, 1u);
}

TEST(FsWatch, LostEventsAreMarkedForARescanAndFoldersMadeMeanwhileAreWatched) {
  testing::TempDir dir;
  Batches batches;
  std::mutex gate;
  std::unique_lock closed(gate);
  std::atomic<bool> stalled{false};
  FsBatchHandler record = batches.handler();
  // The first batch holds the watcher's thread, so the kernel's queue fills up unread.
  auto watcher = FsWatcher::start(dir.path(), {}, [&](FsBatch batch) {
    if (!stalled.exchange(true)) std::lock_guard wait(gate);
    record(std::move(batch));
  });
  ASSERT_TRUE(watcher) << watcher.error();
  write_file(dir / "first.jpg");
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!stalled && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(stalled);

  std::size_t queue_limit = 16384;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queue_limit;
  // Three events each (created, modified, closed), in the watched root.
  for (std::size_t i = 0; i < queue_limit / 3 + 1000; ++i) write_file(dir / ("f" + std::to_string(i)));
  fs::create_directories(dir / "made-meanwhile");
  closed.unlock();

  EXPECT_TRUE(batches.wait_until([](const std::vector<FsBatch>& all) {
    return std::any_of(all.begin(), all.end(), [](const FsBatch& batch) {
      return std::any_of(batch.events.begin(), batch.events.end(), [](const FsEvent& e) { return e.needs_rescan; });
    });
  }));
  write_file(dir / "made-meanwhile" / "x.jpg");
  EXPECT_TRUE(batches.wait_for_paths({dir / "made-meanwhile" / "x.jpg"}));
}

TEST(FsWatch, ARootThatCannotBeWatchedFails) {
  testing::TempDir dir;
  auto watcher = FsWatcher::start(dir / "missing", {}, [](FsBatch) {});
  EXPECT_FALSE(watcher);
}

}  // namespace
}  // namespace quillory::platform
