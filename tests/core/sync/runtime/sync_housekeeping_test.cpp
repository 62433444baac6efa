// The housekeeping run against a real library folder.
#include "core/sync/runtime/sync_housekeeping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/compute/task.h"
#include "tests/core/library/open_fixture.h"

namespace quillory {
namespace {

using testing::column_texts;
using testing::exec_ok;
using testing::insert_asset;
using testing::photo_at;

// Camera texts are filled here rather than at open (on a large old catalogue that takes about a
// minute); more assets than one batch holds, so the run goes on batch after batch to the end.
TEST(SyncHousekeeping, FillsTheCameraTextsOfEveryUnreadAsset) {
  testing::TempDir dir;
  testing::make_library_root(dir / "library");
  DeviceContext context = testing::make_context(dir / "local");
  auto opened = testing::open_library_stages(dir / "library", context);
  ASSERT_TRUE(opened) << opened.error().message();
  LibraryHandle library = *opened;
  {
    auto connection = library->pool.acquire();
    ASSERT_TRUE(connection);
    for (int i = 0; i < 2'100; ++i) {
      const std::string id = insert_asset(**connection, photo_at("p" + std::to_string(i) + ".jpg"));
      if (i % 700 == 0) {
        exec_ok(**connection, "INSERT INTO exif (asset_id, json) VALUES ('" + id +
                                  R"(', '{"Primary.Make":"Canon","Primary.Model":"Canon EOS R5","Primary.LensModel":"RF 50mm"}'))");
      }
    }
    ASSERT_EQ(column_texts(**connection, "SELECT COUNT(*) FROM assets WHERE camera_read <> 1"),
              std::vector<std::string>{"2100"});
  }

  ASSERT_TRUE(block_on(sync_housekeeping(library)));

  auto connection = library->pool.acquire();
  ASSERT_TRUE(connection);
  EXPECT_EQ(column_texts(**connection, "SELECT COUNT(*) FROM assets WHERE camera_read <> 1"),
            std::vector<std::string>{"0"});
  EXPECT_EQ(column_texts(**connection,
                         "SELECT make_model || ' / ' || lens || ' ' || COUNT(*) FROM assets WHERE make_model IS NOT NULL"),
            std::vector<std::string>{"Canon EOS R5 / RF 50mm 3"});
}

}  // namespace
}  // namespace quillory
