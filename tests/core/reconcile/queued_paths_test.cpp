/*
 * Checks the pass that works off the paths other devices have added or removed, held in two
 * database tables. The tests put rows and files in place, run queued(), then compare the report,
 * the assets table and what is left in the queues. A row stays queued while the disk does not yet
 * match it or when the pass is cancelled; settled and refused rows leave. The log is shared
 * between tests, so the fixture empties it first.
 */
#include <gtest/gtest.h>

#include "core/hash/content_hash_file.h"
#include "tests/core/reconcile/reconcile_fixture.h"
#include "tests/support/captured_log.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::CapturedLog;
using testing::photo_bytes;
using testing::report_of;

class QueuedPaths : public testing::ReconcileTest {
 protected:
  void SetUp() override {
    CapturedLog::instance().take();
    ReconcileTest::SetUp();
  }
  // The path is joined into the SQL text as it is, so it must not contain a single quote.
  void queue_added(const std::string& path) {
    exec("INSERT INTO sync_added_paths (path, queued_ms) VALUES ('" + path + "', 1)");
  }
  // The hash goes in as a blob literal, which needs an even number of hex digits.
  void queue_removed(const std::string& path, const std::string& hash_hex, std::int64_t removed_ms) {
    exec("INSERT INTO sync_removed_paths (path, asset_hash, removed_ms) VALUES ('" + path + "', x'" + hash_hex +
         "', " + std::to_string(removed_ms) + ")");
  }
  // Reads the file from disk, so it must be called before a test removes the file.
  std::string hash_of(const std::string& rel) { return content_hash_file(root() / rel).value().to_hex(); }
  std::vector<std::string> added_queue() { return texts("SELECT path FROM sync_added_paths ORDER BY path"); }
};

TEST_F(QueuedPaths, NothingQueuedIsAQuietPass) {
  EXPECT_EQ(queued(), ReconcileReport{});
  EXPECT_TRUE(messages_.empty());
}

// Of the eight queued paths one is indexed, one waits for its file, and six are refused: a climb
// out of the root, the library's own folder, backslashes, a drive letter, an empty path and a path
// through a link. The refused ones leave the queue too.
TEST_F(QueuedPaths, AddedFilesAreIndexedOnceTheyArriveAndRefusedPathsNeverTouched) {
  photo("in/new.jpg", 1);
  testing::write_file(dir_ / "elsewhere/secret.jpg", photo_bytes(2));
  fs::create_directory_symlink(dir_ / "elsewhere", root() / "link");
  for (const char* path : {"in/new.jpg", "in/later.jpg", "../library/in/new.jpg", ".quillory/library.json",
                           "in\\\\x.jpg", "c:x.jpg", "", "link/secret.jpg"}) {
    queue_added(path);
  }
  EXPECT_EQ(queued(), report_of(1, 0, 0, 0, 0, 0));
  EXPECT_EQ(added_queue(), std::vector<std::string>{"in/later.jpg"}) << "a file not there yet waits";
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets"), 1);
  const auto log = CapturedLog::instance().take();
  EXPECT_EQ(CapturedLog::count(log, "op log: refused paths another device named count=6"), 1u);
  ASSERT_EQ(messages_.size(), 4u);
  // Only the file that is there counts as a candidate, not the waiting or refused paths.
  EXPECT_EQ(std::get<reconcile_events::Started>(messages_[1]).candidates, 1u);

  queue_added("in/new.jpg");
  EXPECT_EQ(queued(), report_of(0, 0, 0, 0, 0, 1)) << "a catalogued path is settled without reading it";
}

// While t.jpg exists, a second copy of its content changes nothing, though its queue row is
// settled. Once t.jpg is gone, the same row brings the asset out of the trash and moves it to the
// new path.
TEST_F(QueuedPaths, AddedContentOfATrashedAssetRestoresItOnlyWhenItsFileIsGone) {
  photo("t.jpg", 1);
  ASSERT_EQ(whole().new_indexed, 1u);
  exec("UPDATE assets SET deleted_at = 5");
  testing::write_file(root() / "peer/t.jpg", photo_bytes(1));
  queue_added("peer/t.jpg");
  EXPECT_EQ(queued(), report_of(0, 0, 0, 0, 0, 0));
  EXPECT_EQ(texts("SELECT original_path || ' ' || deleted_at FROM assets"), std::vector<std::string>{"t.jpg 5"});
  EXPECT_TRUE(added_queue().empty());

  fs::remove(root() / "t.jpg");
  queue_added("peer/t.jpg");
  EXPECT_EQ(queued(), report_of(0, 0, 0, 0, 1, 0));
  EXPECT_EQ(texts("SELECT original_path || ' ' || (deleted_at IS NULL) FROM assets"),
            std::vector<std::string>{"peer/t.jpg 1"});
}

TEST_F(QueuedPaths, RemovedPathsAreSettledOnceTheirFilesAreGone) {
  constexpr std::int64_t kRemovedMs = 3'000'000'000'000;  // later than the imports below
  for (std::uint32_t seed = 1; seed <= 5; ++seed) photo("r" + std::to_string(seed) + ".jpg", seed);
  ASSERT_EQ(whole().new_indexed, 5u);
  // Taken now because both files are removed below.
  const std::string trashed_hash = hash_of("r1.jpg");
  const std::string later_hash = hash_of("r3.jpg");
  exec("UPDATE assets SET deleted_at = 100 WHERE original_path IN ('r1.jpg', 'r2.jpg')");
  // One millisecond after kRemovedMs, so the import counts as newer than the delete.
  exec("UPDATE assets SET imported_at = 3000000000001 WHERE original_path = 'r3.jpg'");
  for (const char* rel : {"r1.jpg", "r2.jpg", "r3.jpg", "r4.jpg"}) fs::remove(root() / rel);
  queue_removed("r1.jpg", trashed_hash, kRemovedMs);  // the deleted asset: its rows go
  queue_removed("r2.jpg", trashed_hash, kRemovedMs);  // trashed, other content: stays
  queue_removed("r3.jpg", later_hash, kRemovedMs);    // imported here after the delete: stays
  // The hash is not that of r4.jpg, yet the row is still marked missing: for a live asset the
  // absent file is enough.
  queue_removed("r4.jpg", trashed_hash, kRemovedMs);  // live here: only missing
  queue_removed("r5.jpg", trashed_hash, kRemovedMs);  // still there: waits
  queue_removed("../r5.jpg", trashed_hash, kRemovedMs);
  const std::uint64_t changes_before = library().counters.remote_ops_applied.load();

  ReconcileReport expected;
  expected.removed_rows = 1;
  expected.marked_missing = 1;
  EXPECT_EQ(queued(), expected);
  EXPECT_EQ(texts("SELECT original_path FROM assets ORDER BY original_path"),
            (std::vector<std::string>{"r2.jpg", "r3.jpg", "r4.jpg", "r5.jpg"}));
  EXPECT_EQ(missing(texts("SELECT id FROM assets WHERE original_path = 'r4.jpg'").at(0)), 1);
  EXPECT_EQ(texts("SELECT path FROM sync_removed_paths"), std::vector<std::string>{"r5.jpg"});
  // One change for the removed row and one for the missing mark; the rows left alone add nothing.
  EXPECT_EQ(library().counters.remote_ops_applied.load(), changes_before + 2);
  EXPECT_EQ(CapturedLog::count(CapturedLog::instance().take(), "op log: refused a removed path another device named"),
            1u);
}

// The flag is set before the pass starts, so neither file is handled and both rows remain for a
// later pass. A Finished message still closes the run.
TEST_F(QueuedPaths, ACancelledPassLeavesTheRestQueued) {
  photo("a.jpg", 1);
  photo("b.jpg", 2);
  queue_added("a.jpg");
  queue_added("b.jpg");
  cancel_->store(true);
  ReconcileReport expected;
  expected.cancelled = true;
  expected.stop_reason = "the scan was cancelled";
  EXPECT_EQ(queued(), expected);
  EXPECT_EQ(added_queue().size(), 2u);
  EXPECT_TRUE(std::holds_alternative<reconcile_events::Finished>(messages_.back()));
}

}  // namespace
}  // namespace quillory
