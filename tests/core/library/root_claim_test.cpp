/*
 * Checks how root_claim settles a library's catalogue row against the folder it is opened from.
 * The fixture prepares a device context and a root with a manifest; a test seeds the library_root
 * row if it needs one, claims, then reads the row back through the pool in the result. The cases
 * differ in what the recorded path holds at that moment: the same folder, nothing, the same folder
 * under another name, or the original of a copy. A root that does not answer is judged from the
 * row alone.
 */
#include "core/library/root_claim.h"

#include <gtest/gtest.h>

#include "core/library/catalog.h"
#include "tests/core/library/open_fixture.h"

namespace quillory {
namespace {

using testing::column_texts;
using testing::exec_ok;
using testing::make_context;
using testing::make_library_root;
using testing::TempDir;

class RootClaimTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, so tmp_ must stay first and root_ before
  // manifest_, which is written into that root.
  RootClaimTest() : context_(make_context(tmp_ / "local")), root_(tmp_ / "photos"), manifest_(make_library_root(root_)) {}

  db::Pool catalogue(const Manifest& manifest) {
    auto pool = catalog_initialize(context_, manifest.library_uuid);
    EXPECT_TRUE(pool) << (pool ? "" : pool.error().message());
    return std::move(*pool);
  }

  // device_id_sql is pasted in as SQL, so the caller passes either NULL or a literal with its own
  // quotes. The function returns void because ASSERT_TRUE needs that.
  void store_row(const db::Pool& pool, const std::string& path, const std::string& device_id_sql) {
    auto connection = pool.acquire();
    ASSERT_TRUE(connection);
    exec_ok(**connection, "INSERT INTO library_root (id, path, device_id) VALUES (1, '" + path + "', " +
                              device_id_sql + ")");
  }

  std::vector<std::string> row(const db::Pool& pool) {
    auto connection = pool.acquire();
    EXPECT_TRUE(connection);
    // A NULL device id is turned into text, since joining with NULL would make the whole value
    // NULL. Comparing the full vector also proves that there is exactly one row.
    return column_texts(**connection, "SELECT path || '|' || COALESCE(device_id, 'NULL') FROM library_root");
  }

  // Looks for leftovers of the file a claim uses to tell whether two paths are one folder; tests
  // call it to show that the claim cleans up after itself.
  static bool probe_left_in(const std::filesystem::path& root) {
    for (const auto& entry : std::filesystem::directory_iterator(dot_dir(root))) {
      if (entry.path().filename().string().starts_with(".same-folder-probe-")) return true;
    }
    return false;
  }

  TempDir tmp_;
  DeviceContext context_;
  std::filesystem::path root_;
  Manifest manifest_;
};

TEST_F(RootClaimTest, FirstClaimRecordsTheRootAndReopeningTheSamePathChangesNothing) {
  // No row was stored beforehand, so this claim has to write it, with no device id of its own.
  auto claim = root_claim(catalogue(manifest_), root_, context_, manifest_);
  ASSERT_TRUE(claim) << claim.error().message();
  EXPECT_EQ(claim->identity, context_.identity);
  EXPECT_EQ(claim->manifest, manifest_);
  EXPECT_EQ(row(claim->pool), std::vector<std::string>{root_.string() + "|NULL"});

  // The same folder written with a trailing separator and a "." piece is the same path.
  auto again = root_claim(claim->pool, root_ / "." / "", context_, manifest_);
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(row(again->pool), std::vector<std::string>{root_.string() + "|NULL"});
  EXPECT_EQ(again->manifest, manifest_);
}

TEST_F(RootClaimTest, AMovedLibraryKeepsItsIdentityAndRecordsTheNewPath) {
  const Uuid device = Uuid::new_v4();
  auto pool = catalogue(manifest_);
  // "gone" is never created. With nothing at the recorded path, the folder counts as moved and not
  // as copied.
  store_row(pool, (tmp_ / "gone").string(), "'" + device.to_string() + "'");

  auto claim = root_claim(pool, root_, context_, manifest_);
  ASSERT_TRUE(claim) << claim.error().message();
  // The id comes from the stored row, the name from the context.
  EXPECT_EQ(claim->identity, (DeviceIdentity{device, context_.identity.name}));
  EXPECT_EQ(claim->manifest, manifest_);
  EXPECT_EQ(row(claim->pool), std::vector<std::string>{root_.string() + "|" + device.to_string()});
  EXPECT_FALSE(probe_left_in(root_));
}

TEST_F(RootClaimTest, TheSameFolderReachedByAnotherPathIsNoCopy) {
  const auto alias = tmp_ / "alias";
  // Both paths exist and show the same manifest, exactly as they would for a copy, so the manifest
  // alone cannot decide this case.
  std::filesystem::create_directory_symlink(root_, alias);
  auto pool = catalogue(manifest_);
  store_row(pool, root_.string(), "'not a uuid'");

  auto claim = root_claim(pool, alias, context_, manifest_);
  ASSERT_TRUE(claim) << claim.error().message();
  EXPECT_EQ(claim->manifest, manifest_);
  EXPECT_EQ(claim->identity, context_.identity);  // a stored id that is no UUID is ignored
  // The path is updated to the alias, while the unusable device id is ignored but left in the row.
  EXPECT_EQ(row(claim->pool), std::vector<std::string>{alias.string() + "|not a uuid"});
  EXPECT_FALSE(probe_left_in(root_));
}

TEST_F(RootClaimTest, ACopiedFolderGetsItsOwnLibraryCatalogueAndDeviceId) {
  auto source_pool = catalogue(manifest_);
  store_row(source_pool, root_.string(), "NULL");
  const auto copy = tmp_ / "copy";
  // The manifest is copied too, so two separate folders now carry one library UUID while the
  // recorded one still exists.
  std::filesystem::copy(root_, copy, std::filesystem::copy_options::recursive);

  auto claim = root_claim(source_pool, copy, context_, manifest_);
  ASSERT_TRUE(claim) << claim.error().message();
  // The claim carries on with a pool on the new catalogue and closes the one passed in, so later
  // steps must use claim->pool.
  EXPECT_TRUE(source_pool.is_closed());
  EXPECT_NE(claim->manifest.library_uuid, manifest_.library_uuid);
  EXPECT_EQ(manifest_read(dot_dir(copy)).value(), claim->manifest);
  EXPECT_EQ(manifest_read(dot_dir(root_)).value(), manifest_);
  EXPECT_TRUE(std::filesystem::exists(library_catalog_path(context_.local_data_dir, claim->manifest.library_uuid)));
  EXPECT_NE(claim->identity.id, context_.identity.id);
  EXPECT_EQ(claim->identity.name, context_.identity.name);
  EXPECT_EQ(row(claim->pool), std::vector<std::string>{copy.string() + "|" + claim->identity.id.to_string()});
  EXPECT_FALSE(probe_left_in(copy));
  EXPECT_FALSE(probe_left_in(root_));

  // The copy, claimed again, is a library of its own at its own path.
  auto again = root_claim(claim->pool, copy, context_, claim->manifest);
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(again->manifest, claim->manifest);
  EXPECT_EQ(again->identity, claim->identity);
}

TEST_F(RootClaimTest, AnUnansweringRootIsJudgedWithoutTouchingIt) {
  // The configured folder has vanished (a share that does not answer), while the recorded
  // place still holds the library: reaching for the folder would call it a copy.
  const Uuid device = Uuid::new_v4();
  // Neither "share" nor "photos" is created, which the last check of this test relies on.
  const auto unanswering = tmp_ / "share" / "photos";
  {
    auto pool = catalogue(manifest_);
    store_row(pool, root_.string(), "'" + device.to_string() + "'");
    // root_ still exists, so a reachable claim takes the missing folder for a copy and fails.
    auto reached = root_claim(pool, unanswering, context_, manifest_, RootAccess::Reachable);
    EXPECT_FALSE(reached);  // the copy's new manifest cannot be written there
  }
  // Opens the same library's catalogue anew; the row stored in the block above is still there, as
  // the final row check shows.
  auto pool = catalogue(manifest_);
  auto claim = root_claim(pool, unanswering, context_, manifest_, RootAccess::Unanswering);
  ASSERT_TRUE(claim) << claim.error().message();
  EXPECT_EQ(claim->manifest, manifest_);
  EXPECT_EQ(claim->identity, (DeviceIdentity{device, context_.identity.name}));
  // Unlike a moved library, the recorded path stays root_ and is not replaced by the configured
  // one.
  EXPECT_EQ(row(claim->pool), std::vector<std::string>{root_.string() + "|" + device.to_string()});
  EXPECT_FALSE(std::filesystem::exists(tmp_ / "share"));
}

TEST(SamePathComponents, IgnoresRepeatedSeparatorsDotsAndATrailingSeparator) {
  EXPECT_TRUE(same_path_components("/a/b", "/a//b/"));
  EXPECT_TRUE(same_path_components("/a/./b", "/a/b"));
  EXPECT_FALSE(same_path_components("/a/b", "/a/B"));
  EXPECT_FALSE(same_path_components("/a/b", "/a/b/c"));
  // ".." is not resolved: if /a is a link, /a/../b need not be /b.
  EXPECT_FALSE(same_path_components("/a/../b", "/b"));
}

}  // namespace
}  // namespace quillory
