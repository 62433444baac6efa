/*
 * Checks which files a walk of the library folder lists, in what order, and which leftovers it
 * deletes on the way. Each test starts from the same small tree, where files to be listed stand
 * beside things to be passed over. Listings of the whole tree and of chosen folders are compared
 * by relative path, and folders that could not be read are reported apart from the entries. The
 * last test checks the path rule alone, without a disk.
 */
#include "core/reconcile/disk_listing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <set>

#include "tests/core/reconcile/reconcile_fixture.h"
#include "core/import/placement.h"
#include "platform/owned_fd.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::WithoutReadOverride;
using testing::write_file;

// Keeps the order of the listing, so comparing the result checks sorting as well as content.
std::vector<std::string> rels(const DiskListing& listing) {
  std::vector<std::string> out;
  for (const DiskEntry& entry : listing.entries) out.push_back(entry.rel);
  return out;
}

// Three files are meant to be listed: b.jpg, a/c.jpg and a/deeper/d.jpg. The rest are there to be
// left out: a hidden folder, a system folder, a desktop file in odd letter case, links to a folder
// and to a file, and a pipe.
class DiskListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(root_ / "b.jpg", "bb");
    write_file(root_ / "a/c.jpg", "ccc");
    write_file(root_ / "a/deeper/d.jpg");
    write_file(root_ / ".hidden/h.jpg");
    write_file(root_ / "@eaDir/t.jpg");
    write_file(root_ / "a/Desktop.INI");
    write_file(dir_ / "outside/o.jpg");
    fs::create_directory_symlink(dir_ / "outside", root_ / "link");
    fs::create_symlink(dir_ / "outside/o.jpg", root_ / "a/o.jpg");
    // A pipe is neither a plain file nor a folder, and opening one to read would block until
    // something writes to it.
    ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0600), 0);
  }

  testing::TempDir dir_;
  // A root whose own name would be ignored below it.
  fs::path root_ = dir_ / ".photos";
};

TEST_F(DiskListingTest, TheTreeHoldsEveryPlainFileInSortedDepthFirstOrder) {
  const DiskListing listing = reconcile_list_tree(root_, {});
  EXPECT_EQ(rels(listing), (std::vector<std::string>{"a/c.jpg", "a/deeper/d.jpg", "b.jpg"}));
  EXPECT_EQ(listing.entries[0].size, 3u);
  EXPECT_TRUE(listing.entries[0].mtime_ms);
  EXPECT_TRUE(listing.unreadable.empty());
}

// The flag beside each path says whether to go below it. Folder a without its tree gives only
// a/c.jpg, so d.jpg comes from the second request, and neither file appears twice.
TEST_F(DiskListingTest, FoldersListTheirOwnFilesOrTheirTrees) {
  EXPECT_EQ(rels(reconcile_list_folders(root_, {{"", false}}, {})), std::vector<std::string>{"b.jpg"});
  EXPECT_EQ(rels(reconcile_list_folders(root_, {{"a", false}, {"a/deeper", true}}, {})),
            (std::vector<std::string>{"a/c.jpg", "a/deeper/d.jpg"}));
  const DiskListing absent = reconcile_list_folders(root_, {{"gone", true}, {"link", true}, {"b.jpg", true}}, {});
  EXPECT_TRUE(absent.entries.empty()) << "a missing folder, a link and a file list nothing";
  EXPECT_TRUE(absent.unreadable.empty());
}

TEST_F(DiskListingTest, AFolderThatCannotBeReadIsNamedNotEmpty) {
  write_file(root_ / "locked/x.jpg");
  ::chmod((root_ / "locked").c_str(), 0);
  DiskListing tree;
  DiskListing folder;
  {
    // Mode 0 does not stop a process that may override file permissions, so both listings run
    // while this guard lives. The mode is put back afterwards so that the folder can be entered
    // again.
    const WithoutReadOverride reduced;
    tree = reconcile_list_tree(root_, {});
    folder = reconcile_list_folders(root_, {{"locked", false}}, {});
  }
  ::chmod((root_ / "locked").c_str(), 0700);
  EXPECT_EQ(rels(tree), (std::vector<std::string>{"a/c.jpg", "a/deeper/d.jpg", "b.jpg"}));
  EXPECT_EQ(tree.unreadable, (std::vector<ReconcileFolder>{{"locked", true}}));
  // The flag tells how much went unseen: the walk lost everything below the folder, this request
  // only the folder's own files.
  EXPECT_EQ(folder.unreadable, (std::vector<ReconcileFolder>{{"locked", false}}));
}

// The walk takes this computer's own temporary files beside the originals once they are older
// than any write lasts: an import's copy, a saved copy's staging file, a half-written file. It
// leaves another computer's, a fresh one, one an import still holds, a folder of that name,
// anything below a link and every other file.
TEST_F(DiskListingTest, TheWalkRemovesThisComputersOldTemporariesItPasses) {
  const Uuid ours = Uuid::new_v4();
  const Uuid theirs = Uuid::new_v4();
  // The computer's id in the name tells whose temporary it is, and the random id at the end keeps
  // two names for the same file apart.
  const auto name = [](const std::string& final_name, const Uuid& computer) {
    return final_name + ".tmp-" + computer.to_string() + "-" + Uuid::new_v4().to_string();
  };
  const auto aged = [&](const fs::path& path, std::chrono::seconds age) {
    write_file(path, "half written");
    const auto when = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - age);
    const timespec times[2] = {{when, 0}, {when, 0}};
    // Must come after the write, which would set the time to now again.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  };
  using namespace std::chrono_literals;
  const std::set<std::string> swept = {name(std::string(kImportTempPrefix) + ".part", ours),
                                       "a/" + name(".save-copy-c_edited_1.jpg", ours), "a/deeper/" + name("d.jpg", ours)};
  for (const std::string& rel : swept) aged(root_ / rel, 2h);
  // The first carries another computer's id. The second has the right id but an extra letter at
  // the end, so it no longer has the form of a temporary name.
  const std::set<std::string> kept = {name(".save-copy-b_edited_1.jpg", theirs), "a/" + name(".c.jpg", ours) + "x"};
  for (const std::string& rel : kept) aged(root_ / rel, 2h);
  const std::string link = "a/" + name(".o.jpg", ours);
  fs::create_symlink(dir_ / "outside/o.jpg", root_ / link);
  const std::string fresh = "a/" + name(".save-copy-c_edited_2.jpg", ours);
  // Ten minutes is too young to remove, while the two-hour files above are old enough.
  aged(root_ / fresh, 10min);
  const std::string held = name(std::string(kImportTempPrefix) + ".part", ours);
  aged(root_ / held, 2h);
  // The lock belongs to this open file, so another open of the same path meets it even within one
  // process. It has to last past the listing, or this old file would be removed like the others.
  const platform::OwnedFd lock(::open((root_ / held).c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(lock.get(), LOCK_EX), 0);
  const std::string folder = name(".save-copy-e.jpg", ours);
  fs::create_directories(root_ / folder);
  const fs::path behind_link = dir_ / "outside" / name("o.jpg", ours);
  aged(behind_link, 2h);

  const DiskListing listing = reconcile_list_tree(root_, share_temporary_sweep_at(ours, std::chrono::system_clock::now()));
  // Temporaries that stay on disk are still kept out of the listing.
  EXPECT_EQ(rels(listing), (std::vector<std::string>{"a/c.jpg", "a/deeper/d.jpg", "b.jpg"}));
  for (const std::string& rel : swept) EXPECT_FALSE(fs::exists(root_ / rel)) << rel;
  for (const std::string& rel : kept) EXPECT_TRUE(fs::exists(root_ / rel)) << rel;
  // symlink_status looks at the link itself; exists would follow it and answer for the target.
  for (const std::string& rel : {fresh, held, folder, link}) EXPECT_TRUE(fs::symlink_status(root_ / rel).type() != fs::file_type::not_found) << rel;
  EXPECT_TRUE(fs::exists(behind_link));
}

// An empty folder path is the root. photos2 shares its first letters with photos but is another
// folder, and a folder's own path does not count as inside it.
TEST(PathInFolder, TakesThePathsBelowItOnlyPieceByPiece) {
  struct Case {
    const char* rel;
    ReconcileFolder folder;
    bool in;
  };
  const Case cases[] = {
      {"photos/a.jpg", {"photos", false}, true},   {"photos/2024/b.jpg", {"photos", false}, false},
      {"photos/2024/b.jpg", {"photos", true}, true}, {"photos2/c.jpg", {"photos", true}, false},
      {"photos", {"photos", true}, false},         {"top.jpg", {"", false}, true},
      {"a/top.jpg", {"", false}, false},           {"a/top.jpg", {"", true}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(path_in_folder(c.rel, c.folder), c.in) << c.rel << " in " << c.folder.path;
}

}  // namespace
}  // namespace quillory
