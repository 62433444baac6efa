#include "core/thumbnails/make/thumb_protocol.h"

#include <gtest/gtest.h>

#include "tests/core/thumbnails/make/asset_rows_fixture.h"

namespace quillory {
namespace {

using testing::AssetRows;
using testing::hash_of;

TEST_F(AssetRows, ARebuildFindsThePhotoOfAHashAndRefusesVideosAndEscapingPaths) {
  const CatalogThumbAssets assets(*pool_, "/lib");
  EXPECT_EQ(assets.asset_for_hash(hash_of(1)).value(), photo_);
  EXPECT_EQ(assets.asset_for_hash(hash_of(9)).value(), std::nullopt);
  const auto source = assets.decode_source(photo_);
  ASSERT_TRUE(source) << source.error();
  EXPECT_EQ(source->path, "/lib/2024/a.jpg");
  EXPECT_EQ(source->orientation, 6u);
  EXPECT_EQ(assets.decode_source(video_).error(), "cannot decode a video as an image");
  EXPECT_FALSE(assets.decode_source(escaping_));
  const Uuid unknown = Uuid::new_v4();
  EXPECT_EQ(assets.decode_source(unknown).error(), "asset " + unknown.to_string() + " not found");
}

}  // namespace
}  // namespace quillory
