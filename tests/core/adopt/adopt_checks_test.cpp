/*
 * Runs adopt_folder_check on real paths: a plain folder is accepted, while a link, a file, a
 * missing path, a folder that holds or lies inside a library, and an unreadable folder are
 * refused. The two tests build their trees in a TempDir and compare the message, which names the
 * refused path before the reason.
 */
#include "core/adopt/adopt.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/core/assets/open_library_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/without_read_override.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

TEST(AdoptFolderCheck, RefusesWhatCannotBecomeALibraryOfItsOwn) {
  testing::TempDir dir;
  write_file(dir / "plain/a.jpg");
  fs::create_directory_symlink(dir / "plain", dir / "link");
  write_file(dir / "file.jpg");
  write_file(dir / "lib/.quillory/library.json", "{}");
  write_file(dir / "lib/sub/b.jpg");
  write_file(dir / "outer/inner/.quillory/library.json", "{}");
  struct Case {
    fs::path folder;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {dir / "plain", ""},
      {dir / "link", "it is a symbolic link; pick the folder it points to"},
      {dir / "file.jpg", "it is not a folder"},
      {dir / "missing", "No such file or directory"},
      {dir / "lib", "it already holds a library; open it instead"},
      {dir / "lib/sub", "it lies inside the library at " + (dir / "lib").string()},
      {dir / "outer", "it holds another library at " + (dir / "outer/inner").string()},
  };
  for (const Case& c : cases) {
    const Status<std::string> checked = adopt_folder_check(c.folder);
    if (c.error.empty()) {
      // The message after << is evaluated just when the expectation fails, so error() is not
      // called on an accepted folder.
      EXPECT_TRUE(checked) << checked.error();
    } else {
      ASSERT_FALSE(checked) << c.folder;
      EXPECT_EQ(checked.error(), "cannot adopt " + c.folder.string() + ": " + c.error);
    }
  }
}

TEST(AdoptFolderCheck, RefusesAFolderThatCannotBeRead) {
  testing::TempDir dir;
  write_file(dir / "locked/a.jpg");
  ::chmod((dir / "locked").c_str(), 0);
  // Declared outside the block so that the result outlives the guard and the mode can be restored
  // before the first ASSERT, which leaves the test at once when it fails.
  Status<std::string> checked;
  {
    const testing::WithoutReadOverride reduced;
    checked = adopt_folder_check(dir / "locked");
  }
  ::chmod((dir / "locked").c_str(), 0700);
  ASSERT_FALSE(checked);
  // Only the start of the message is fixed; whatever follows the reason is left open.
  EXPECT_TRUE(checked.error().starts_with("cannot adopt " + (dir / "locked").string() + ": the folder cannot be read"))
      << checked.error();
}

}  // namespace
}  // namespace quillory
