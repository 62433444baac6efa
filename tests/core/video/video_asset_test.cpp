#include "core/video/video_asset.h"

#include <gtest/gtest.h>

#include "tests/core/thumbnails/make/asset_rows_fixture.h"

namespace quillory {
namespace {

using testing::AssetRows;
using testing::hash_of;

TEST_F(AssetRows, APlaybackRequestReadsTheOriginalAndItsHash) {
  const auto row = video_asset_row(*pool_, "/lib", video_);
  ASSERT_TRUE(row && *row);
  EXPECT_EQ((*row)->original, "/lib/2024/b.mov");
  EXPECT_EQ((*row)->content_hash, hash_of(2));
  EXPECT_EQ(video_asset_row(*pool_, "/lib", short_hash_).value()->content_hash, std::nullopt);
  EXPECT_EQ(video_asset_row(*pool_, "/lib", Uuid::new_v4()).value(), std::nullopt);
  EXPECT_FALSE(video_asset_row(*pool_, "/lib", escaping_));
}

}  // namespace
}  // namespace quillory
