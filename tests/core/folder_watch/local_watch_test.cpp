// The local watch on a real folder: copies into it reach the reconcile as the folders they
// touched, a burst as few reconciles; each check waits for a condition under a deadline.
#include "core/folder_watch/local_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/compute/task.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Reconciles {
  std::mutex mutex;
  std::vector<std::optional<std::vector<ChangedPath>>> runs;
  std::atomic<bool> fail{false};

  ScopesReconcile runner() {
    return [this](std::optional<std::vector<ChangedPath>> scopes) -> asio::awaitable<Status<std::string>> {
      {
        std::lock_guard lock(mutex);
        runs.push_back(std::move(scopes));
      }
      if (fail) co_return make_unexpected(std::string("the reconcile failed"));
      co_return Status<std::string>{};
    };
  }
  template <class Pred>
  bool wait(Pred pred) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      {
        std::lock_guard lock(mutex);
        if (pred(runs)) return true;
      }
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
};

TEST(LocalWatch, CopiesReachTheReconcileAsTheirFoldersAndAFailureEndsTheWatch) {
  testing::TempDir dir;
  fs::create_directories(dir / "2024");
  Reconciles reconciles;
  std::atomic<bool> current{true};
  Task<Status<std::string>> watch =
      spawn(local_watch_run(dir.path(), [&current] { return current.load(); }, reconciles.runner()));
  // The watcher comes up inside the task: touch a file until the watch has seen one.
  const std::vector<ChangedPath> in_2024{{"2024", ChangedScope::Files}};
  int probes = 0;
  ASSERT_TRUE(reconciles.wait([&](const auto& runs) {
    std::ofstream(dir / "2024" / ("probe" + std::to_string(++probes) + ".jpg")) << "x";
    return !runs.empty();
  }));
  std::this_thread::sleep_for(1500ms);  // the last probes' batches
  std::size_t before = 0;
  {
    std::lock_guard lock(reconciles.mutex);
    before = reconciles.runs.size();
  }
  const auto burst = std::chrono::steady_clock::now();
  for (int i = 0; i < 1000; ++i) std::ofstream(dir / "2024" / ("p" + std::to_string(i) + ".jpg")) << "x";
  ASSERT_TRUE(reconciles.wait([&](const auto& runs) { return runs.size() > before; }));
  std::this_thread::sleep_for(1500ms);  // any straggling batch of the burst
  {
    std::lock_guard lock(reconciles.mutex);
    // Never a reconcile per file: at most one per 100 ms tick of the watcher, however slowly the
    // copies came, and far fewer than the files.
    const auto ticks = (std::chrono::steady_clock::now() - burst) / 100ms;
    EXPECT_LE(reconciles.runs.size() - before, static_cast<std::size_t>(ticks) + 1);
    EXPECT_LT(reconciles.runs.size() - before, 250u);
    for (const auto& run : reconciles.runs) EXPECT_EQ(run, in_2024);
  }

  reconciles.fail = true;
  std::ofstream(dir / "late.jpg") << "x";
  auto ended = watch.wait();
  ASSERT_TRUE(ended);
  ASSERT_FALSE(*ended);
  EXPECT_EQ(ended->error(), "the reconcile failed");
}

TEST(LocalWatch, AWatcherThatLostTrackOfTheFolderReconcilesTheWholeLibrary) {
  testing::TempDir dir;
  fs::create_directories(dir / "root");
  Reconciles reconciles;
  Task<Status<std::string>> watch = spawn(local_watch_run(dir / "root", [] { return true; }, reconciles.runner()));
  int probes = 0;
  ASSERT_TRUE(reconciles.wait([&](const auto& runs) {
    std::ofstream(dir / "root" / ("probe" + std::to_string(++probes) + ".jpg")) << "x";
    return !runs.empty();
  }));
  // The watcher reports the move as an error, as it reports lost events: a rescan.
  fs::rename(dir / "root", dir / "moved");
  EXPECT_TRUE(reconciles.wait([](const auto& runs) {
    return std::find(runs.begin(), runs.end(), std::nullopt) != runs.end();
  }));
  reconciles.fail = true;
  std::ofstream(dir / "moved" / "late.jpg") << "x";
  EXPECT_TRUE(watch.wait());
}

TEST(LocalWatch, EndsQuietlyWhenTheLibraryWasReplaced) {
  testing::TempDir dir;
  Reconciles reconciles;
  std::atomic<bool> current{true};
  Task<Status<std::string>> watch =
      spawn(local_watch_run(dir.path(), [&current] { return current.load(); }, reconciles.runner()));
  current = false;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  for (int i = 0; !watch.is_finished() && std::chrono::steady_clock::now() < deadline; ++i) {
    std::ofstream(dir / ("x" + std::to_string(i) + ".jpg")) << "x";
    std::this_thread::sleep_for(50ms);
  }
  auto ended = watch.wait();
  ASSERT_TRUE(ended);
  EXPECT_TRUE(*ended);
  EXPECT_TRUE(reconciles.runs.empty());
}

TEST(LocalWatch, ARootThatCannotBeWatchedEndsTheWatchWithTheWatchersText) {
  testing::TempDir dir;
  Reconciles reconciles;
  auto ended = block_on(local_watch_run(dir / "missing", [] { return true; }, reconciles.runner()));
  ASSERT_TRUE(ended);
  ASSERT_FALSE(*ended);
  EXPECT_NE(ended->error().find("missing"), std::string::npos);
}

}  // namespace
}  // namespace quillory
