#include "platform/volume.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace quillory::platform {
namespace {

TEST(Volume, ReportsTheTypeOfAnExistingFolderAndNothingForAMissingOne) {
  testing::TempDir dir;
  const auto type = file_system_type(dir.path());
  ASSERT_TRUE(type);
  EXPECT_NE(*type, 0u);
  EXPECT_FALSE(file_system_type(dir / "missing"));
}

}  // namespace
}  // namespace quillory::platform
