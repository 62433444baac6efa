#include "core/import/placement.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/import/path_probes.h"
#include "platform/owned_fd.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

std::string read(const fs::path& path) {
  std::ostringstream out;
  out << std::ifstream(path).rdbuf();
  return out.str();
}

// The library folder at `root`, made for the test, as an import holds it.
std::shared_ptr<const LibraryFolder> held(const fs::path& root) {
  fs::create_directories(root / ".quillory");
  return LibraryFolder::open(root).value();
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PlaceFile, CopyCarriesTheModificationTimeAndLeavesNoTemporary) {
  TempDir tmp;
  write(tmp / "src.jpg", "pixels");
  const timespec old{1'000'000'000, 0};
  const timespec times[2] = {old, old};
  ASSERT_EQ(::utimensat(AT_FDCWD, (tmp / "src.jpg").c_str(), times, 0), 0);
  const auto placed = place_file(placements::Copy{"2024/2024-05/a.jpg"}, *held(tmp / "lib"), tmp / "src.jpg");
  ASSERT_TRUE(placed) << placed.error();
  EXPECT_EQ(placed->rel, "2024/2024-05/a.jpg");
  const auto copy = tmp / "lib" / "2024" / "2024-05" / "a.jpg";
  EXPECT_EQ(read(copy), "pixels");
  struct stat info {};
  ASSERT_EQ(::stat(copy.c_str(), &info), 0);
  EXPECT_EQ(info.st_mtim.tv_sec, old.tv_sec);
  EXPECT_EQ(names_in(copy.parent_path()), std::vector<std::string>{"a.jpg"});
  placement_rollback(placements::Copy{placed->rel}, *placed, tmp / "lib");
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(fs::exists(tmp / "src.jpg"));
}

// Several of the read loop's buffers long, from the same file system (the kernel's copy) and
// from memory to disk (where the kernel may refuse and the loop copies).
TEST(PlaceFile, CopyKeepsEveryByteOfALargeFile) {
  TempDir tmp;
  std::string bytes(std::size_t{5} << 20, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
  const fs::path in_memory = fs::path("/dev/shm") / ("quillory-placement-" + std::to_string(::getpid()) + ".mov");
  for (const fs::path& source : {tmp / "src.mov", in_memory}) {
    write(source, bytes);
    const std::string rel = "videos/" + source.parent_path().filename().string() + ".mov";
    const auto placed = place_file(placements::Copy{rel}, *held(tmp / "lib"), source);
    ASSERT_TRUE(placed) << placed.error();
    EXPECT_TRUE(read(tmp / "lib" / rel) == bytes) << source;
    fs::remove(source);
  }
}

TEST(PlaceFile, NeverReplacesAnExistingFile) {
  TempDir tmp;
  write(tmp / "src.jpg", "new");
  write(tmp / "lib" / "a.jpg", "old");
  const auto copied = place_file(placements::Copy{"a.jpg"}, *held(tmp / "lib"), tmp / "src.jpg");
  ASSERT_FALSE(copied);
  EXPECT_TRUE(copied.error().starts_with("copy failed: ")) << copied.error();
  const auto moved = place_file(placements::Move{"a.jpg"}, *held(tmp / "lib"), tmp / "src.jpg");
  ASSERT_FALSE(moved);
  EXPECT_TRUE(moved.error().starts_with("move failed: ")) << moved.error();
  EXPECT_EQ(read(tmp / "lib" / "a.jpg"), "old");
  EXPECT_EQ(read(tmp / "src.jpg"), "new");
  EXPECT_EQ(names_in(tmp / "lib"), (std::vector<std::string>{".quillory", "a.jpg"}));
}

TEST(PlaceFile, AFailedCopyLeavesNothingBehind) {
  TempDir tmp;
  fs::create_directories(tmp / "src-folder");
  const auto copied = place_file(placements::Copy{"x/a.jpg"}, *held(tmp / "lib"), tmp / "missing.jpg");
  ASSERT_FALSE(copied);
  EXPECT_TRUE(names_in(tmp / "lib" / "x").empty());
}

TEST(PlaceFile, MoveAndItsUndo) {
  TempDir tmp;
  write(tmp / "lib" / "Trip" / "a.jpg", "pixels");
  const Placement move = placements::Move{"2019/2019-05-03 Trip/a.jpg"};
  const auto placed = place_file(move, *held(tmp / "lib"), tmp / "lib" / "Trip" / "a.jpg");
  ASSERT_TRUE(placed) << placed.error();
  EXPECT_FALSE(fs::exists(tmp / "lib" / "Trip" / "a.jpg"));
  EXPECT_EQ(read(tmp / "lib" / "2019" / "2019-05-03 Trip" / "a.jpg"), "pixels");
  placement_rollback(move, *placed, tmp / "lib");
  EXPECT_EQ(read(tmp / "lib" / "Trip" / "a.jpg"), "pixels");
  EXPECT_FALSE(fs::exists(tmp / "lib" / "2019" / "2019-05-03 Trip" / "a.jpg"));
}

// A date folder that another computer replaced by a link would send the copy out of the library.
TEST(PlaceFile, AFolderOfTheDestinationThatIsALinkIsRefused) {
  TempDir tmp;
  write(tmp / "src.jpg", "pixels");
  fs::create_directories(tmp / "lib");
  fs::create_directories(tmp / "outside");
  fs::create_symlink(tmp / "outside", tmp / "lib" / "2024");
  for (const Placement& placement : {Placement(placements::Copy{"2024/2024-05/a.jpg"}),
                                     Placement(placements::Move{"2024/a.jpg"})}) {
    const auto placed = place_file(placement, *held(tmp / "lib"), tmp / "src.jpg");
    ASSERT_FALSE(placed);
    EXPECT_NE(placed.error().find("is a symbolic link"), std::string::npos) << placed.error();
  }
  EXPECT_TRUE(fs::is_empty(tmp / "outside"));
  EXPECT_EQ(read(tmp / "src.jpg"), "pixels");
}

// A share that dropped leaves its mount point behind: an empty folder, or none at all.
TEST(LibraryFolder, IsNeverCreatedAndPlacementsStayInTheFolderThatWasOpened) {
  TempDir tmp;
  EXPECT_FALSE(LibraryFolder::open(tmp / "lib"));
  EXPECT_FALSE(fs::exists(tmp / "lib"));
  fs::create_directories(tmp / "lib");
  EXPECT_TRUE(LibraryFolder::open(tmp / "lib").error().is_not_found()) << "a folder without .quillory is no library";

  write(tmp / "src.jpg", "pixels");
  const auto library = held(tmp / "lib");
  EXPECT_TRUE(library->still_at_its_path());
  fs::rename(tmp / "lib", tmp / "moved");
  EXPECT_FALSE(library->still_at_its_path());
  fs::create_directories(tmp / "lib" / ".quillory");
  EXPECT_FALSE(library->still_at_its_path()) << "another folder at the path is not the library that was opened";
  const auto placed = place_file(placements::Copy{"2024/a.jpg"}, *library, tmp / "src.jpg");
  ASSERT_TRUE(placed) << placed.error();
  EXPECT_EQ(read(tmp / "moved" / "2024" / "a.jpg"), "pixels");
  EXPECT_EQ(names_in(tmp / "lib"), std::vector<std::string>{".quillory"});
  placement_rollback(placements::Copy{placed->rel}, *placed, tmp / "lib");
  EXPECT_FALSE(fs::exists(tmp / "moved" / "2024" / "a.jpg"));
}

TEST(PlaceFile, InPlaceOutsideTheRootIsRefused) {
  TempDir tmp;
  write(tmp / "elsewhere.jpg", "x");
  const auto placed = place_file(placements::InPlace{}, *held(tmp / "lib"), tmp / "elsewhere.jpg");
  ASSERT_FALSE(placed);
  EXPECT_TRUE(placed.error().starts_with("relativize failed: path ")) << placed.error();
}

TEST(PlaceFile, StaleTemporariesOfAnInterruptedImportAreRemovedButNotOnesBeingWritten) {
  TempDir tmp;
  const std::string stale = std::string(kImportTempPrefix) + "x.part";
  const std::string busy = std::string(kImportTempPrefix) + "y.part";
  write(tmp / stale, "half");
  write(tmp / busy, "being written");
  write(tmp / "kept.jpg", "x");
  platform::OwnedFd writer(::open((tmp / busy).c_str(), O_RDONLY));
  ASSERT_EQ(::flock(writer.get(), LOCK_EX), 0);
  remove_stale_import_temporaries(tmp.path());
  EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{busy, "kept.jpg"}));
  writer.reset();
  remove_stale_import_temporaries(tmp.path());
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"kept.jpg"});
}

TEST(PathProbes, LinksAreNoFolders) {
  TempDir tmp;
  fs::create_directories(tmp / "d");
  fs::create_directory_symlink(tmp / "d", tmp / "link");
  EXPECT_EQ(path_dir_probe(tmp / "d"), DirProbe::Folder);
  EXPECT_EQ(path_dir_probe(tmp / "link"), DirProbe::NotFolder);
  EXPECT_EQ(path_dir_probe(tmp / "none"), DirProbe::Unreadable);
}

TEST(PathProbes, ChangedRootsDropWhatATreeCovers) {
  using S = ChangedScope;
  EXPECT_EQ(changed_paths_roots({{"", S::Tree}, {"a", S::Files}}), (std::vector<ChangedPath>{{"", S::Tree}}));
  EXPECT_EQ(changed_paths_roots({{"a", S::Tree}, {"a", S::Files}, {"a/b", S::Tree}, {"ab", S::Files}}),
            (std::vector<ChangedPath>{{"a", S::Tree}, {"ab", S::Files}}));
  std::set<ChangedPath> many;
  for (int i = 0; i < 65; ++i) many.insert({"f" + std::to_string(i), S::Files});
  EXPECT_FALSE(changed_paths_roots(many));
  many.erase(many.begin());
  EXPECT_EQ(changed_paths_roots(many)->size(), 64u);
}

}  // namespace
}  // namespace quillory
