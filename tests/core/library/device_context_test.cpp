#include "core/library/device_context.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

TEST(DeviceContext, FoldersFollowTheXdgVariables) {
  TempDir dir;
  ScopedEnv env;
  env.set("HOME", dir.path().string());
  env.set("XDG_DATA_HOME", (dir / "data").string());
  env.set("XDG_CACHE_HOME", (dir / "cache").string());
  EXPECT_EQ(local_data_dir().value(), dir / "data" / "quillory");
  EXPECT_EQ(thumb_cache_dir().value(), dir / "cache" / "quillory" / "thumbnail-cache");

  env.set("XDG_DATA_HOME", std::nullopt);
  env.set("XDG_CACHE_HOME", std::nullopt);
  EXPECT_EQ(local_data_dir().value(), dir / ".local" / "share" / "quillory");
  EXPECT_EQ(thumb_cache_dir().value(), dir / ".cache" / "quillory" / "thumbnail-cache");
}

TEST(DeviceContext, BuildsAtStartUpInTheXdgFolders) {
  TempDir dir;
  ScopedEnv env;
  env.set("HOME", dir.path().string());
  env.set("XDG_DATA_HOME", (dir / "data").string());
  env.set("XDG_CACHE_HOME", (dir / "cache").string());
  const auto context = device_context_build();
  ASSERT_TRUE(context) << context.error().message();
  EXPECT_EQ(context->local_data_dir, dir / "data" / "quillory");
  EXPECT_EQ(context->thumb_cache_dir, dir / "cache" / "quillory" / "thumbnail-cache");
  EXPECT_TRUE(fs::exists(dir / "data" / "quillory" / "device.json"));
  EXPECT_FALSE(context->identity.name.empty());
  EXPECT_GT(context->clock->now(), 1'600'000'000'000);
  EXPECT_TRUE(std::holds_alternative<VolumeInfo::FileSystemType>(context->volume_probe->probe(dir.path()).fact));
  EXPECT_FALSE(fs::exists(context->thumb_cache_dir));  // nothing but device.json is created
}

TEST(DeviceContext, NewSetsTheCacheBelowTheLocalDataFolder) {
  TempDir dir;
  const auto context = device_context_new(dir.path(), "pc");
  ASSERT_TRUE(context);
  EXPECT_EQ(context->thumb_cache_dir, dir / "thumbnail-cache");
  EXPECT_EQ(context->identity.name, "pc");
}

TEST(DeviceContext, AMalformedIdentityLeavesNoContext) {
  TempDir dir;
  ScopedEnv env;
  env.set("XDG_DATA_HOME", (dir / "data").string());
  fs::create_directories(dir / "data" / "quillory");
  std::ofstream(dir / "data" / "quillory" / "device.json") << "{}";
  const auto context = device_context_build();
  ASSERT_FALSE(context);
  EXPECT_EQ(context.error().kind, LibraryErrorKind::DeviceMalformed);
}

TEST(DeviceContext, CatalogueFolderIsNamedByTheLibraryUuid) {
  const auto library = *Uuid::parse("67E55044-10B1-426F-9247-BB680E5FE0C8");
  EXPECT_EQ(library_catalog_path("/data/quillory", library),
            fs::path("/data/quillory/libraries/67e55044-10b1-426f-9247-bb680e5fe0c8/catalog.db"));
  EXPECT_EQ(library_catalog_dir("/data/quillory", library),
            fs::path("/data/quillory/libraries/67e55044-10b1-426f-9247-bb680e5fe0c8"));
}

}  // namespace
}  // namespace quillory
