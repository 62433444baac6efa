/*
 * Takes the machine-learning lease through an opened Library instead of a bare registry and a
 * hand-made owner. The fixture writes a manifest, opens the library with a local device context
 * and keeps it for the test. The tests then check whom the lease file names, and that running jobs
 * are cancelled when the library folder stops answering, whether the share check finds this out or
 * the share link is marked by hand.
 */
#include "core/library/library.h"

#include <gtest/gtest.h>

#include "core/library/device_context.h"
#include "core/library/library_open.h"
#include "core/library/library_paths.h"
#include "core/library/manifest.h"
#include "platform/files.h"
#include "tests/core/library/open_fixture.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

class MlLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dot_dir(root()));
    // Written before the open, which needs a library already in place at the root.
    ASSERT_TRUE(manifest_write(dot_dir(root()), Manifest{kLibrarySchemaVersion, Uuid::new_v4()}));
    auto context = device_context_new(tmp_ / "local", "This computer");
    ASSERT_TRUE(context) << context.error().message();
    auto opened = testing::open_library_stages(root(), *context);
    ASSERT_TRUE(opened) << opened.error().message();
    library_ = std::move(*opened);
  }

  fs::path root() const { return tmp_ / "lib"; }

  MlJobGuard admitted(CancelFlag cancel) {
    auto outcome = block_on(ml_lease_acquire(*library_, std::move(cancel)));
    if (!outcome || !*outcome || (*outcome)->index() != 0) throw std::runtime_error("not admitted");
    return std::get<0>(std::move(**outcome));
  }

  testing::TempDir tmp_;
  std::shared_ptr<Library> library_;
};

TEST_F(MlLibraryTest, JobsTakeTheLeaseAsThisComputerOfTheLibrary) {
  MlJobGuard guard = admitted(cancel_flag_new());
  auto bytes = platform::read_file(root() / ".quillory/leases/ml.json");
  ASSERT_TRUE(bytes);
  auto record = lease_record_decode(*bytes);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->device_id, library_->identity.id);
  EXPECT_EQ(record->device_name, "This computer");
  // Its own lease reads as free to this computer.
  auto holder = block_on(ml_lease_holder(*library_));
  // Three layers: the task ran, the question was answered, and the innermost optional is empty
  // when no other computer is in the way.
  ASSERT_TRUE(holder && *holder);
  EXPECT_EQ(**holder, std::nullopt);
  ASSERT_TRUE(block_on(ml_lease_release(std::move(guard))));
  EXPECT_FALSE(fs::exists(root() / ".quillory/leases/ml.json"));
}

TEST_F(MlLibraryTest, TheShareCheckStopsTheJobsOnlyWhenTheFolderDoesNotAnswer) {
  CancelFlag scan = cancel_flag_new();
  MlJobGuard guard = admitted(scan);
  // One check is made and called twice, so it has to look at the folder anew on each call.
  MlShareCheck check = ml_share_check(library_);
  EXPECT_EQ(block_on(check()).value(), true);
  EXPECT_FALSE(scan->load());

  // A missing .quillory folder plays the share that does not answer.
  fs::rename(dot_dir(root()), tmp_ / "moved-away");
  EXPECT_EQ(block_on(check()).value(), false);
  EXPECT_TRUE(guard.stopped());
  EXPECT_TRUE(scan->load());
  // The lease file moved along with the folder, so the folder is put back before the release goes
  // looking for it.
  fs::rename(tmp_ / "moved-away", dot_dir(root()));
  ASSERT_TRUE(block_on(ml_lease_release(std::move(guard))));
}

TEST_F(MlLibraryTest, MarkingTheFolderUnansweredCancelsTheRunningJobs) {
  CancelFlag scan = cancel_flag_new();
  MlJobGuard guard = admitted(scan);
  // Nothing is awaited here: the jobs have to be cancelled by the time this call returns.
  share_link_mark_unanswered(*library_);
  EXPECT_TRUE(guard.stopped());
  EXPECT_TRUE(scan->load());
  ASSERT_TRUE(block_on(ml_lease_release(std::move(guard))));
}

}  // namespace
}  // namespace quillory
