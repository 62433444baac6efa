#include "core/housekeeping/trash_reaper.h"

#include <gtest/gtest.h>

#include "core/library/device_settings.h"
#include "core/housekeeping/maintenance.h"
#include "tests/core/assets/open_library_fixture.h"
#include "tests/support/read_only_mount.h"

namespace quillory {
namespace {

using testing::hash_of;

class TrashReaper : public testing::OpenLibraryTest {
 protected:
  std::optional<std::uint64_t> reap(std::int64_t now) {
    auto reaped = block_on(trash_reaper_run_if_due(library_, now));
    EXPECT_TRUE(reaped && *reaped) << (reaped ? reaped->error().message() : reaped.error().text());
    return reaped && *reaped ? **reaped : std::nullopt;
  }
  std::optional<std::int64_t> last_run() {
    return housekeeping_time_read(*library().device_settings, kReaperLastRunKey);
  }
};

TEST_F(TrashReaper, AnEmptyTrashIsStillARunAndTheNextIsADayLater) {
  EXPECT_EQ(reap(kStart), std::optional<std::uint64_t>(0));
  EXPECT_EQ(last_run(), kStart);
  EXPECT_EQ(reap(kStart + kReaperIntervalMs - 1), std::nullopt);
  EXPECT_EQ(reap(kStart + kReaperIntervalMs), std::optional<std::uint64_t>(0));
  EXPECT_EQ(last_run(), kStart + kReaperIntervalMs);
}

TEST_F(TrashReaper, PurgesOnlyWhatWasTrashedMoreThanThirtyDaysAgo) {
  const std::string exactly = add_asset(hash_of(1), "a.jpg", kStart - kTrashRetentionMs);
  const std::string older = add_asset(hash_of(2), "b.jpg", kStart - kTrashRetentionMs - 1);
  const std::string live = add_asset(hash_of(3), "c.jpg");
  EXPECT_EQ(reap(kStart), std::optional<std::uint64_t>(1));
  EXPECT_EQ(texts("SELECT id FROM assets ORDER BY original_path"), (std::vector<std::string>{exactly, live}));
}

TEST_F(TrashReaper, AnotherComputersTrashCountsFromWhenItArrivedHere) {
  const std::string remote = add_asset(hash_of(1), "a.jpg", 1);
  add_asset(hash_of(2), "b.jpg", kStart - kTrashRetentionMs - 1);
  const std::int64_t arrived = kStart - kReaperIntervalMs;
  exec("INSERT INTO trash_received (entity, received_at) VALUES ('asset:" + hash_of(1).to_hex() + "', " +
       std::to_string(arrived) + ")");
  EXPECT_EQ(reap(kStart), std::optional<std::uint64_t>(1));
  EXPECT_EQ(texts("SELECT id FROM assets"), std::vector<std::string>{remote}) << "a clock at 1 skips no day";
  EXPECT_EQ(reap(arrived + kTrashRetentionMs + 1), std::optional<std::uint64_t>(1));
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM trash_received"), 0);
}

TEST_F(TrashReaper, ASilentFolderChangesNothingSoTheNextCallTriesAgain) {
  add_asset(hash_of(1), "a.jpg", 0);
  std::filesystem::remove(dot_dir(root()) / "library.json");
  EXPECT_EQ(reap(kStart), std::nullopt);
  EXPECT_EQ(last_run(), std::nullopt);
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets"), 1);
}

TEST_F(TrashReaper, AFailedPurgeIsTheAnswerAndTheRunIsNotRecorded) {
  add_asset(hash_of(1), "a.jpg", 0);
  exec("CREATE TRIGGER refuse BEFORE DELETE ON assets BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto reaped = block_on(trash_reaper_run_if_due(library_, kStart));
  ASSERT_TRUE(reaped);
  ASSERT_FALSE(*reaped);
  EXPECT_EQ(reaped->error().message(), "database error: refused");
  EXPECT_EQ(last_run(), std::nullopt);
}

// A trash that cannot be emptied stays as it is, and the next day's run tries again.
TEST_F(TrashReaper, ALibraryFolderThatIsReadOnlyKeepsTheTrashAndTheRunIsNotRecorded) {
  add_asset(hash_of(1), "a.jpg", 0);
  testing::write_file(root() / "a.jpg");
  testing::ReadOnlyMount read_only(root());
  ASSERT_TRUE(read_only.mounted()) << "the library folder could not be mounted read-only";
  auto reaped = block_on(trash_reaper_run_if_due(library_, kStart));
  ASSERT_TRUE(reaped);
  ASSERT_FALSE(*reaped);
  EXPECT_EQ(reaped->error().message(), "io error at " + (root() / "a.jpg").string() +
                                           ": the file cannot be deleted from the library folder (Read-only file "
                                           "system), so nothing was deleted");
  EXPECT_EQ(last_run(), std::nullopt);
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets"), 1);
  read_only.release();
  EXPECT_EQ(reap(kStart), std::optional<std::uint64_t>(1));
  EXPECT_FALSE(std::filesystem::exists(root() / "a.jpg"));
}

}  // namespace
}  // namespace quillory

