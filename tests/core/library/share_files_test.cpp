/*
 * Checks how files and folders are published, created and removed below a library's .quillory
 * folder. Each test lays out a temporary root, calls the share functions, and compares the
 * returned status with what is then on disk. Counting directory entries catches leftovers and
 * stray writes that a look at the expected file alone would miss.
 */
#include "core/library/share_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Counts direct entries only, without descending; a link or a subfolder counts as one.
std::size_t entry_count(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(ShareFiles, PublishCreatesTheFolderInsideAnExistingLibraryFolder) {
  TempDir root;
  // Only .quillory is made here; publishing has to create "sync" and the device folder itself.
  fs::create_directory(root / ".quillory");
  const auto dir = root / ".quillory" / "sync" / "67e55044-10b1-426f-9247-bb680e5fe0c8";
  ASSERT_TRUE(share_file_publish(dir, "0000000001.ops.ndjson", "{\"op\":1}\n"));
  EXPECT_EQ(platform::read_file(dir / "0000000001.ops.ndjson").value(), "{\"op\":1}\n");
  EXPECT_EQ(entry_count(dir), 1u);  // no temporary file left
}

TEST(ShareFiles, PublishNeverReplacesAnExistingFile) {
  TempDir root;
  const auto dir = root / ".quillory" / "derived";
  fs::create_directories(dir);
  std::ofstream(dir / "a.cbor") << "first";
  // Taken before the attempt, so a rewrite of the file would show even if its content came out the
  // same.
  const auto before = fs::last_write_time(dir / "a.cbor");

  const auto refused = share_file_publish(dir, "a.cbor", "second");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().is_already_exists());
  EXPECT_EQ(refused.error().text(), (dir / "a.cbor").string() + " is already on the share");
  EXPECT_EQ(platform::read_file(dir / "a.cbor").value(), "first");
  EXPECT_EQ(fs::last_write_time(dir / "a.cbor"), before);
  EXPECT_EQ(entry_count(dir), 1u);
}

// Any folder of the library folder may have been replaced by a link: publishing, creating and
// removing through it are refused, and the place it leads to stays as it was.
TEST(ShareFiles, ALinkedFolderOnTheWayIsNeverFollowed) {
  // The link sits in turn at the parent of the target folder, at the target folder itself, and at
  // .quillory. In the second case dir leads straight to outside, where a followed removal would
  // delete the file named 0000000001.ops.ndjson.
  for (const fs::path& linked : {fs::path(".quillory/sync"), fs::path(".quillory/sync/device"), fs::path(".quillory")}) {
    TempDir root;
    TempDir outside;
    std::ofstream(outside / "0000000001.ops.ndjson") << "theirs";
    fs::create_directories((root / linked).parent_path());
    // When .quillory is itself the link, it must not exist yet or create_symlink would fail.
    if (linked != ".quillory") fs::create_directories(root / ".quillory");
    fs::create_symlink(outside.path(), root / linked);
    const auto dir = root / ".quillory/sync/device";
    // All three calls run while the list is built, before the first check, so the checks on
    // outside below cover their combined effect.
    for (const Status<IoError>& refused :
         {share_file_publish(dir, "0000000002.ops.ndjson", "x"), share_dir_create(dir / "deeper"),
          share_file_remove(dir / "0000000001.ops.ndjson")}) {
      ASSERT_FALSE(refused) << linked;
      EXPECT_EQ(refused.error().code, std::errc::permission_denied) << linked << ": " << refused.error().text();
    }
    EXPECT_EQ(entry_count(outside.path()), 1u) << linked;
    EXPECT_EQ(platform::read_file(outside / "0000000001.ops.ndjson").value(), "theirs");
  }
}

TEST(ShareFiles, NothingIsCreatedWhenTheLibraryFolderIsGone) {
  // .quillory is first absent, then an ordinary file; both count as a missing library folder, and
  // the root must end with 0 entries or 1.
  for (const bool dot_dir_is_a_file : {false, true}) {
    TempDir root;
    if (dot_dir_is_a_file) std::ofstream(root / ".quillory") << "not a folder";
    const auto dir = root / ".quillory" / "sync" / "device";

    const auto created = share_dir_create(dir);
    ASSERT_FALSE(created);
    EXPECT_TRUE(created.error().is_not_found());
    EXPECT_EQ(created.error().text(), "the library folder of " + dir.string() + " is not there");

    const auto published = share_file_publish(dir, "0000000001.ops.ndjson", "x");
    ASSERT_FALSE(published);
    // Publishing stops at the same folder check and passes on the same error.
    EXPECT_EQ(published.error().text(), created.error().text());
    EXPECT_EQ(entry_count(root.path()), dot_dir_is_a_file ? 1u : 0u);
  }
}

TEST(ShareFiles, FoldersOutsideALibraryFolderAreCreatedWithoutTheTest) {
  TempDir root;
  const auto dir = root / "plain" / "nested";
  ASSERT_TRUE(share_dir_create(dir));
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_TRUE(share_dir_create(dir));  // an existing folder is no error

  // Only a component named exactly ".quillory" is a library folder.
  ASSERT_TRUE(share_dir_create(root / ".quillory.tmp.x" / "thumbnails"));
}

}  // namespace
}  // namespace quillory
