#include "core/reconcile/disk_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/core/reconcile/reconcile_fixture.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::WithoutReadOverride;
using testing::write_file;

std::vector<std::string> rels(const DiskListing& listing) {
  std::vector<std::string> out;
  for (const DiskEntry& entry : listing.entries) out.push_back(entry.rel);
  return out;
}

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
    ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0600), 0);
  }

  testing::TempDir dir_;
  // A root whose own name would be ignored below it.
  fs::path root_ = dir_ / ".photos";
};

TEST_F(DiskListingTest, TheTreeHoldsEveryPlainFileInSortedDepthFirstOrder) {
  const DiskListing listing = reconcile_list_tree(root_);
  EXPECT_EQ(rels(listing), (std::vector<std::string>{"a/c.jpg", "a/deeper/d.jpg", "b.jpg"}));
  EXPECT_EQ(listing.entries[0].size, 3u);
  EXPECT_TRUE(listing.entries[0].mtime_ms);
  EXPECT_TRUE(listing.unreadable.empty());
}

TEST_F(DiskListingTest, FoldersListTheirOwnFilesOrTheirTrees) {
  EXPECT_EQ(rels(reconcile_list_folders(root_, {{"", false}})), std::vector<std::string>{"b.jpg"});
  EXPECT_EQ(rels(reconcile_list_folders(root_, {{"a", false}, {"a/deeper", true}})),
            (std::vector<std::string>{"a/c.jpg", "a/deeper/d.jpg"}));
  const DiskListing absent = reconcile_list_folders(root_, {{"gone", true}, {"link", true}, {"b.jpg", true}});
  EXPECT_TRUE(absent.entries.empty()) << "a missing folder, a link and a file list nothing";
  EXPECT_TRUE(absent.unreadable.empty());
}

TEST_F(DiskListingTest, AFolderThatCannotBeReadIsNamedNotEmpty) {
  write_file(root_ / "locked/x.jpg");
  ::chmod((root_ / "locked").c_str(), 0);
  DiskListing tree;
  DiskListing folder;
  {
    const WithoutReadOverride reduced;
    tree = reconcile_list_tree(root_);
    folder = reconcile_list_folders(root_, {{"locked", false}});
  }
  ::chmod((root_ / "locked").c_str(), 0700);
  EXPECT_EQ(rels(tree), (std::vector<std::string>{"a/c.jpg", "a/deeper/d.jpg", "b.jpg"}));
  EXPECT_EQ(tree.unreadable, (std::vector<ReconcileFolder>{{"locked", true}}));
  EXPECT_EQ(folder.unreadable, (std::vector<ReconcileFolder>{{"locked", false}}));
}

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
