// The root watcher past the system's watch limit: the folders it cannot watch are logged once
// and still reach the watch, as timed passes over each of them.
#include "core/folder_watch/root_watcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "core/compute/race.h"
#include "tests/support/captured_log.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(RootWatcher, FoldersPastTheWatchLimitAreLoggedOnceAndPassedOverOnATimer) {
  testing::CapturedLog& log = testing::CapturedLog::instance();
  log.take();
  testing::TempDir dir;
  fs::create_directories(dir / "watched");
  RootWatchOptions options;
  options.fs.watch_limit = 2;  // the root and the one folder
  options.fs.unwatched_pass = 200ms;
  auto handle = root_watcher_create(dir.path(), options);
  ASSERT_TRUE(handle) << handle.error();
  ChannelReceiver<WatchBatch> pump = watch_pump_spawn(std::move(*handle));

  // Each folder made past the limit arrives as a changed folder, again at every pass.
  std::map<fs::path, int> seen;
  auto seen_twice = [&](const fs::path& folder) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (seen[folder] < 2 && std::chrono::steady_clock::now() < deadline) {
      auto batch = block_on(with_timeout(1s, pump.receive()));
      if (!batch || !*batch || !**batch) continue;
      if (const auto* paths = std::get_if<WatchBatch::Paths>(&(**batch)->value)) {
        for (const fs::path& path : *paths) ++seen[path];
      }
    }
    return seen[folder] >= 2;
  };
  fs::create_directories(dir / "late");
  EXPECT_TRUE(seen_twice(dir / "late"));
  fs::create_directories(dir / "later");
  EXPECT_TRUE(seen_twice(dir / "later"));
  EXPECT_EQ(testing::CapturedLog::count(log.take(), "a folder of the library cannot be watched"), 1u);
}

}  // namespace
}  // namespace quillory
