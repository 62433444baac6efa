/*
 * Checks the two steps that turn file system events into work for the reconcile.
 * watch_batch_from_events drops batches without a relevant path and turns errors into a rescan;
 * watch_scopes then reduces the paths of several batches to the folders to look at. In the second
 * step an empty list means nothing to do, while nullopt means the whole library.
 */
#include "core/folder_watch/local_watch.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/folder_watch/root_watcher.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using platform::FsBatch;
using platform::FsEvent;
using platform::FsEventKind;

FsBatch events(std::vector<FsEvent> list) {
  FsBatch batch;
  batch.events = std::move(list);
  return batch;
}

TEST(WatchBatchFilter, KeepsEventsWithAPathThatCountsAndRescansOnErrorsAndLostEvents) {
  const fs::path root = "/lib";
  EXPECT_FALSE(watch_batch_from_events(root, events({{FsEventKind::Create, {"/lib/.quillory/sync/x"}}})));
  EXPECT_FALSE(watch_batch_from_events(root, events({{FsEventKind::Modify, {"/lib/a/@eaDir/t.jpg"}}})));
  // The byte 0xff never occurs in UTF-8, so this name is not valid text and its event does not
  // count.
  EXPECT_FALSE(watch_batch_from_events(root, events({{FsEventKind::Modify, {"/lib/a/b\xff.jpg"}}})));
  EXPECT_FALSE(watch_batch_from_events(root, FsBatch{}));

  // One path of an event that counts takes the event's other paths along.
  auto kept = watch_batch_from_events(
      root, events({{FsEventKind::Remove, {"/lib/.hidden/a.jpg", "/lib/b.jpg"}}, {FsEventKind::Create, {"/elsewhere/c"}}}));
  ASSERT_TRUE(kept);
  EXPECT_EQ(std::get<WatchBatch::Paths>(kept->value),
            (WatchBatch::Paths{"/lib/.hidden/a.jpg", "/lib/b.jpg", "/elsewhere/c"}));

  FsBatch failed;
  failed.errors = {"queue broke"};
  EXPECT_TRUE(watch_batch_from_events(root, failed)->is_rescan());
  // The path is the root itself, but it is the flag set after it that marks the event as a loss.
  EXPECT_TRUE(watch_batch_from_events(root, events({{FsEventKind::Modify, {"/lib"}, true}}))->is_rescan());
}

class WatchScopes : public ::testing::Test {
 protected:
  // Files are really created because the result depends on the disk: an existing file, an existing
  // folder and a missing path give different scopes.
  void file(const fs::path& relative) {
    fs::create_directories((dir / relative).parent_path());
    std::ofstream(dir / relative) << "x";
  }
  std::optional<std::vector<ChangedPath>> scopes(const std::vector<std::vector<fs::path>>& batches) {
    std::vector<WatchBatch> list;
    for (const auto& relative_paths : batches) {
      WatchBatch::Paths paths;
      for (const fs::path& relative : relative_paths) paths.push_back(dir / relative);
      list.push_back(WatchBatch{std::move(paths)});
    }
    return watch_scopes(dir.path(), list);
  }
  testing::TempDir dir;
};

TEST_F(WatchScopes, NarrowChangesToTheFoldersTheyTouched) {
  file("a/b/x.jpg");
  file("top.jpg");
  fs::create_directories(dir / "a" / "c");
  using V = std::vector<ChangedPath>;
  EXPECT_EQ(scopes({{"a/b/x.jpg"}}), (V{{"a/b", ChangedScope::Files}}));
  EXPECT_EQ(scopes({{"a/c"}}), (V{{"a/c", ChangedScope::Tree}}));
  // A path that is gone could have been a file or a folder, so it gives two scopes: the files of
  // its parent and the tree below the path itself.
  EXPECT_EQ(scopes({{"a/b/gone.jpg"}}), (V{{"a/b", ChangedScope::Files}, {"a/b/gone.jpg", ChangedScope::Tree}}));
  EXPECT_EQ(scopes({{"top.jpg"}}), (V{{"", ChangedScope::Files}}));
  // A changed folder covers what changed below it, across the batches of one drain.
  EXPECT_EQ(scopes({{"a/b/x.jpg"}, {"a"}}), (V{{"a", ChangedScope::Tree}}));
  EXPECT_EQ(scopes({{".quillory/sync/seg", "a/desktop.ini"}}), V{});
  EXPECT_EQ(watch_scopes(dir.path(), {WatchBatch{WatchBatch::Rescan{}}}), std::nullopt);
}

TEST_F(WatchScopes, MoreThanSixtyFourFoldersMeanTheWholeLibrary) {
  std::vector<fs::path> paths;
  // Creates 65 folders, f0 to f64. The first 64 still come back one by one; adding f64 crosses the
  // limit and the answer becomes nullopt.
  for (int i = 0; i <= 64; ++i) file("f" + std::to_string(i) + "/x.jpg");
  for (int i = 0; i < 64; ++i) paths.push_back("f" + std::to_string(i) + "/x.jpg");
  ASSERT_TRUE(scopes({paths}));
  EXPECT_EQ(scopes({paths})->size(), 64u);
  paths.push_back("f64/x.jpg");
  EXPECT_EQ(scopes({paths}), std::nullopt);
}

}  // namespace
}  // namespace quillory
