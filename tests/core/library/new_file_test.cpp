/*
 * Checks that write_new_file creates a file only where none exists yet, adds missing folders below
 * the library folder but not that folder itself, and leaves no further files behind.
 */
#include "core/library/share_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/base/path_text.h"
#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(WriteNewFile, WritesAMissingFileWithItsShardFolder) {
  TempDir root;
  fs::create_directory(root / ".quillory");
  // Both faces and 0a are missing, so two levels have to be created below .quillory.
  const auto path = root / ".quillory" / "faces" / "0a" / "0a.webp";
  EXPECT_EQ(write_new_file(path, "crop").value(), NewFileOutcome::Written);
  EXPECT_EQ(platform::read_file(path).value(), "crop");
  // A single entry shows that no temporary file was left beside the new one.
  EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
}

TEST(WriteNewFile, AnExistingFileIsReportedAndLeftUnchanged) {
  TempDir dir;
  std::ofstream(dir / "a.webp") << "first";
  const auto before = fs::last_write_time(dir / "a.webp");
  EXPECT_EQ(write_new_file(dir / "a.webp", "second").value(), NewFileOutcome::AlreadyExisted);
  EXPECT_EQ(platform::read_file(dir / "a.webp").value(), "first");
  // The unchanged time, together with the content, shows that the file was not written again.
  EXPECT_EQ(fs::last_write_time(dir / "a.webp"), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(WriteNewFile, RefusesPathsWithoutFolderOrFileName) {
  TempDir dir;
  // The root and a bare name lack one of the two parts, a trailing slash leaves the file name
  // empty, and ".." names no file. In the last path the byte e9 is followed by a dot, which is not
  // valid UTF-8.
  for (const fs::path& bad : {fs::path("/"), fs::path("name.webp"), dir / "sub" / "", dir / "..",
                              dir / "caf\xe9.webp"}) {
    const auto result = write_new_file(bad, "x");
    ASSERT_FALSE(result) << bad;
    EXPECT_EQ(result.error().text(), path_text(bad) + " has no directory and file name");
  }
}

TEST(WriteNewFile, AMissingLibraryFolderIsNotRecreated) {
  TempDir root;
  // Here .quillory itself is missing, unlike in the first test, so the write must fail as not
  // found and create nothing.
  const auto result = write_new_file(root / ".quillory" / "thumbnails" / "0a" / "x.webp", "x");
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().is_not_found());
  EXPECT_FALSE(fs::exists(root / ".quillory"));
}

}  // namespace
}  // namespace quillory
