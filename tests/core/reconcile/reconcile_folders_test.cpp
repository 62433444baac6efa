/*
 * Reconciles limited to chosen folders, run after files were removed, moved or copied behind the
 * catalogue's back. Each test indexes everything first, changes the disk, then reads from the
 * report and the rows how far the run reached. The last test calls the listing, the row loading
 * and the comparison separately, so that a folder is unreadable during the listing alone.
 */
#include <gtest/gtest.h>

#include "core/reconcile/reconcile_entries.h"
#include "core/reconcile/reconcile_rows.h"
#include "tests/core/reconcile/reconcile_fixture.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::photo_bytes;
using testing::report_of;

class ReconcileFolders : public testing::ReconcileTest {};

// LIKE would read "%" and "_" as wildcards and a quote could end the text: the folder with
// those characters takes exactly its own rows.
TEST_F(ReconcileFolders, AFolderNameWithPatternCharactersMatchesOnlyItself) {
  const std::string odd = "50%_off 'quoted\" name";
  photo(odd + "/a.jpg", 1);
  photo(odd + "/sub/b.jpg", 2);
  // As a LIKE pattern the odd name would match this one too, with % taking XY and _ taking Z. The
  // name ending in 2 below catches a prefix match that forgets the slash.
  photo("50XYZoff 'quoted\" name/c.jpg", 3);
  photo("50%_off 'quoted\" name2/d.jpg", 4);
  ASSERT_EQ(whole().new_indexed, 4u);
  for (const char* rel : {"/a.jpg", "/sub/b.jpg"}) fs::remove(root() / (odd + rel));
  fs::remove(root() / "50XYZoff 'quoted\" name/c.jpg");
  fs::remove(root() / "50%_off 'quoted\" name2/d.jpg");

  // With false the run stays in the folder itself, so only a.jpg is marked and sub/b.jpg waits for
  // the call with true.
  EXPECT_EQ(folders({{odd, false}}), report_of(0, 0, 1, 0, 0, 0));
  EXPECT_EQ(folders({{odd, true}}), report_of(0, 0, 1, 0, 0, 0)) << "then the file below it";
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets WHERE missing_since IS NOT NULL"), 2);
  EXPECT_EQ(whole().marked_missing, 2u) << "the look-alike folders were left for the whole run";
}

TEST_F(ReconcileFolders, AFileMovedInFromOutsideMovesItsRowOnlyWhenTheOldFileIsGone) {
  photo("outside/a.jpg", 1);
  photo("outside/b.jpg", 2);
  ASSERT_EQ(whole().new_indexed, 2u);
  const std::string a = id_at("outside/a.jpg");
  fs::create_directories(root() / "in");
  fs::rename(root() / "outside/a.jpg", root() / "in/a.jpg");
  testing::write_file(root() / "in/b.jpg", photo_bytes(2));
  // Only a.jpg counts, as repointed. The copy of b.jpg adds to no count, not even to new.
  EXPECT_EQ(folders({{"in", true}}), report_of(0, 1, 0, 0, 0, 0));
  EXPECT_EQ(id_at("in/a.jpg"), a);
  EXPECT_FALSE(id_at("outside/b.jpg").empty()) << "the copy left the row whose file is still there";
  EXPECT_TRUE(id_at("in/b.jpg").empty());
}

TEST_F(ReconcileFolders, RowsInAFolderThatCannotBeReadAreUnknownNotMissing) {
  photo("locked/a.jpg", 1);
  photo("open/b.jpg", 2);
  ASSERT_EQ(whole().new_indexed, 2u);
  fs::remove(root() / "open/b.jpg");
  ::chmod((root() / "locked").c_str(), 0);
  DiskListing listing;
  {
    // Mode 0 does not stop a process that may override permissions, such as root, so the override
    // is given up for this listing only.
    const testing::WithoutReadOverride reduced;
    listing = reconcile_list_tree(root(), {});
  }
  ::chmod((root() / "locked").c_str(), 0700);
  auto rows = reconcile_rows_all(library().pool);
  ASSERT_TRUE(rows);
  const ReconcileContext run = context();
  auto report = block_on(reconcile_entries(run, std::move(*rows), std::move(listing), std::nullopt));
  ASSERT_TRUE(report && *report);
  // The one missing row is open/b.jpg. The row under locked/ is not counted as unchanged either,
  // because the listing could not tell.
  EXPECT_EQ(**report, report_of(0, 0, 1, 0, 0, 0));
  EXPECT_EQ(missing(id_at("locked/a.jpg")), 0);
}

}  // namespace
}  // namespace quillory
