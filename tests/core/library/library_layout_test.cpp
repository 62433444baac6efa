#include "core/library/library_paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

const Manifest kManifest{3, *Uuid::parse("67e55044-10b1-426f-9247-bb680e5fe0c8")};

TEST(LibraryLayout, CreatesTheFoldersAndTheManifest) {
  TempDir root;
  std::ofstream(root / "photo.jpg") << "original";
  ASSERT_TRUE(library_layout_create(root.path(), kManifest));
  EXPECT_EQ(names_in(root.path()), (std::set<std::string>{".quillory", "photo.jpg"}));
  EXPECT_EQ(names_in(dot_dir(root.path())), (std::set<std::string>{"library.json", "logs", "proxies", "thumbnails"}));
  EXPECT_EQ(platform::read_file(dot_dir(root.path()) / "library.json").value(), manifest_to_text(kManifest));
}

TEST(LibraryLayout, ReplacesAnEmptyLibraryFolder) {
  TempDir root;
  fs::create_directory(dot_dir(root.path()));
  ASSERT_TRUE(library_layout_create(root.path(), kManifest));
  EXPECT_EQ(manifest_read(dot_dir(root.path())).value(), kManifest);
  EXPECT_EQ(names_in(root.path()), std::set<std::string>{".quillory"});
}

TEST(LibraryLayout, NeverReplacesALibraryFolderThatHoldsFiles) {
  TempDir root;
  fs::create_directories(dot_dir(root.path()) / "sync");
  std::ofstream(dot_dir(root.path()) / "library.json") << "old";
  const auto result = library_layout_create(root.path(), kManifest);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, LibraryErrorKind::Io);
  EXPECT_EQ(result.error().path, dot_dir(root.path()));
  EXPECT_EQ(names_in(root.path()), std::set<std::string>{".quillory"});  // no staging folder left
  EXPECT_EQ(names_in(dot_dir(root.path())), (std::set<std::string>{"library.json", "sync"}));
  EXPECT_EQ(platform::read_file(dot_dir(root.path()) / "library.json").value(), "old");
}

TEST(LibraryLayout, AFolderThatCannotBeCreatedIsIoWithThatFolder) {
  TempDir dir;
  std::ofstream(dir / "not-a-folder") << "x";
  const auto result = library_layout_create(dir / "not-a-folder", kManifest);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, LibraryErrorKind::Io);
  EXPECT_EQ(result.error().path.filename(), "thumbnails");
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"not-a-folder"});
}

}  // namespace
}  // namespace quillory
