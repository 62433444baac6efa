// Paths typed into the page's own file dialog are taken only where a native dialog could have
// returned them.
#include "app/shell/page_path_dialogs.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/temp_dir.h"

namespace quillory::testing {
namespace {

using shell::FileDialogOptions;
using shell::PathDialogKind;

TEST(TypedPathCheckTest, TakesOnlyWhatTheNativeDialogCouldHaveReturned) {
  TempDir dir;
  const std::string photo = (dir / "IMG_1.JPG").string();
  const std::string notes = (dir / "notes.txt").string();
  const std::string folder = dir.path().string();
  std::ofstream(photo) << "x";
  std::ofstream(notes) << "x";

  const FileDialogOptions images{std::nullopt, std::nullopt, {{"Images", {"jpg", "heic"}}}, false, true};
  const FileDialogOptions one_file{};
  const FileDialogOptions all_files{std::nullopt, std::nullopt, {{"All", {"*"}}}, false, false};
  const FileDialogOptions one_folder{std::nullopt, std::nullopt, {}, true, false};

  struct Case {
    std::string name;
    PathDialogKind kind;
    FileDialogOptions options;
    std::vector<std::string> typed;
    std::string error;  // empty: taken as typed
  };
  const std::vector<Case> cases{
      {"files of the filters, in any case", PathDialogKind::Open, images, {photo}, ""},
      {"several when several may be chosen", PathDialogKind::Open, images, {photo, photo}, ""},
      {"any file without filters", PathDialogKind::Open, one_file, {notes}, ""},
      {"any file through a * filter", PathDialogKind::Open, all_files, {notes}, ""},
      {"a folder when a folder is asked for", PathDialogKind::Open, one_folder, {folder}, ""},
      {"a new file in an existing folder", PathDialogKind::Save, one_file, {(dir / "copy.png").string()}, ""},
      {"an existing file to replace", PathDialogKind::Save, one_file, {notes}, ""},
      {"nothing typed", PathDialogKind::Open, one_file, {}, "Type a path."},
      {"an empty line", PathDialogKind::Open, images, {photo, ""}, "Type a path."},
      {"a relative path", PathDialogKind::Open, one_file, {"photos/IMG_1.JPG"},
       "\"photos/IMG_1.JPG\" is not a full path: type it from the top, starting with /."},
      {"a missing file", PathDialogKind::Open, one_file, {folder + "/gone.jpg"},
       "There is no file or folder at \"" + folder + "/gone.jpg\"."},
      {"a folder where a file is expected", PathDialogKind::Open, images, {folder},
       "\"" + folder + "\" is a folder; type the path of a file."},
      {"a file where a folder is expected", PathDialogKind::Open, one_folder, {photo},
       "\"" + photo + "\" is not a folder."},
      {"a file the filters leave out", PathDialogKind::Open, images, {notes},
       "\"" + notes + "\" is not a file of the kinds this dialog opens (Images)."},
      {"several where one is asked for", PathDialogKind::Open, one_file, {photo, notes}, "Type only one path here."},
      {"several to save", PathDialogKind::Save, one_file, {notes, photo}, "Type only one path here."},
      {"saving into a missing folder", PathDialogKind::Save, one_file, {folder + "/gone/copy.png"},
       "There is no folder \"" + folder + "/gone\"."},
      {"saving into a file's place as a folder", PathDialogKind::Save, one_file, {notes + "/copy.png"},
       "There is no folder \"" + notes + "\"."},
      {"saving over a folder", PathDialogKind::Save, one_file, {folder},
       "\"" + folder + "\" is a folder; type the path of the file to save."},
  };
  for (const Case& c : cases) {
    const Result<std::vector<std::string>, std::string> checked = shell::typed_paths_check(c.kind, c.options, c.typed);
    if (c.error.empty()) {
      ASSERT_TRUE(checked) << c.name << ": " << checked.error();
      EXPECT_EQ(*checked, c.typed) << c.name;
    } else {
      ASSERT_FALSE(checked) << c.name;
      EXPECT_EQ(checked.error(), c.error) << c.name;
    }
  }
}

}  // namespace
}  // namespace quillory::testing
