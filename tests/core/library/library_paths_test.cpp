#include "core/library/library_paths.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_env.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

const ContentHash kHash = *ContentHash::from_hex("0a" + std::string(62, 'f'));

TEST(LibraryPaths, SafeRelativePaths) {
  for (const char* safe : {"2024/07/a.jpg", "a.jpg", "dir with space/x y.JPG", "a/b..c/d"}) {
    EXPECT_TRUE(relative_path_is_safe(safe)) << safe;
  }
  for (const char* unsafe : {"", "a//b.jpg", "a/", "/a.jpg", "./a.jpg", "../a.jpg", "a/../b.jpg", "a/./b.jpg",
                             "a/.hidden.jpg", ".quillory/library.json", ".quillory", "C:/a.jpg", "a\\b.jpg",
                             "..", "/"}) {
    EXPECT_FALSE(relative_path_is_safe(unsafe)) << unsafe;
  }
}

TEST(LibraryPaths, ParentOfARelativePath) {
  EXPECT_EQ(relative_path_parent("a/b/c.jpg"), "a/b");
  EXPECT_EQ(relative_path_parent("c.jpg"), "");
  EXPECT_EQ(relative_path_parent(""), "");
}

TEST(LibraryPaths, RelativizeJoinsComponentsWithSlash) {
  const fs::path root = "/photos/lib";
  EXPECT_EQ(library_path_relativize(root, root).value(), "");
  EXPECT_EQ(library_path_relativize(root, "/photos/lib/").value(), "");
  EXPECT_EQ(library_path_relativize(root, "/photos/lib/dir/name.jpg").value(), "dir/name.jpg");
  EXPECT_EQ(library_path_relativize("/photos/lib/", "/photos//lib/dir/name.jpg").value(), "dir/name.jpg");
  // Invalid UTF-8 in a name is shown with the replacement character.
  EXPECT_EQ(library_path_relativize(root, "/photos/lib/caf\xe9.jpg").value(), "caf\xef\xbf\xbd.jpg");
}

TEST(LibraryPaths, RelativizeRefusesPathsOutsideTheRoot) {
  const fs::path root = "/photos/lib";
  for (const char* outside : {"/photos/library/a.jpg", "/photos", "/other/a.jpg", "photos/lib/a.jpg"}) {
    const auto result = library_path_relativize(root, outside);
    ASSERT_FALSE(result) << outside;
    EXPECT_EQ(result.error().kind, LibraryErrorKind::PathOutsideRoot);
    EXPECT_EQ(result.error().message(), std::string("path ") + outside + " is not under library root /photos/lib");
  }
}

TEST(LibraryPaths, ResolveAppendsEachPiece) {
  const fs::path root = "/photos/lib";
  EXPECT_EQ(library_path_resolve(root, "dir/name.jpg"), root / "dir" / "name.jpg");
  EXPECT_EQ(library_path_resolve_checked(root, "dir/name.jpg").value(), root / "dir" / "name.jpg");
}

// Catalogue paths can come from other computers: the checked form never leaves the originals.
TEST(LibraryPaths, CheckedResolveRefusesUnsafePaths) {
  for (const char* unsafe : {"../../etc/passwd", "/etc/passwd", "a/../../x", ".quillory/library.json", "",
                             "C:/Windows", "a\\..\\..\\x"}) {
    const auto result = library_path_resolve_checked("/photos/lib", unsafe);
    ASSERT_FALSE(result) << unsafe;
    EXPECT_EQ(result.error().kind, LibraryErrorKind::PathOutsideRoot);
    EXPECT_EQ(result.error().root, fs::path("/photos/lib"));
  }
}

TEST(LibraryPaths, FoldersAndShardedFiles) {
  const fs::path root = "/lib";
  const std::string hex = kHash.to_hex();
  EXPECT_EQ(thumb_file_path(root, kHash, 512), fs::path("/lib/.quillory/thumbnails/0a") / (hex + ".512.webp"));
  const auto face = *Uuid::parse("67E55044-10B1-426F-9247-BB680E5FE0C8");
  EXPECT_EQ(face_crop_path(root, kHash, face),
            fs::path("/lib/.quillory/faces/0a") / (hex + ".67e55044-10b1-426f-9247-bb680e5fe0c8.webp"));
  EXPECT_EQ(proxy_file_path(root, kHash), fs::path("/lib/.quillory/proxies/0a") / (hex + ".mp4"));
  EXPECT_EQ(subject_mask_path(root, kHash), fs::path("/lib/.quillory/masks/0a") / (hex + ".subject.png"));
  EXPECT_EQ(snapshots_dir(root), fs::path("/lib/.quillory/sync/snapshots"));
  EXPECT_EQ(device_sync_dir(root, face), fs::path("/lib/.quillory/sync/67e55044-10b1-426f-9247-bb680e5fe0c8"));
}

TEST(LibraryPaths, LogsLieBesideTheCatalogueOnlyForNetworkLibraries) {
  const fs::path catalog = "/home/u/.local/share/quillory/libraries/x/catalog.db";
  EXPECT_EQ(logs_dir("/mnt/nas/lib", true, catalog), fs::path("/home/u/.local/share/quillory/libraries/x/logs"));
  EXPECT_EQ(logs_dir("/photos/lib", false, catalog), fs::path("/photos/lib/.quillory/logs"));
  EXPECT_EQ(logs_dir("/mnt/nas/lib", true, "catalog.db"), fs::path("/mnt/nas/lib/.quillory/logs"));
}

TEST(LibraryPaths, DefaultLocationIsInTheHomeFolder) {
  testing::ScopedEnv env;
  env.set("HOME", "/home/someone");
  EXPECT_EQ(default_library_location().value(), fs::path("/home/someone/Quillory Library"));
}

}  // namespace
}  // namespace quillory
