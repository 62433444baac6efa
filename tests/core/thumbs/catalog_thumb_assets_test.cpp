#include "core/thumbs/catalog_thumb_assets.h"

#include <gtest/gtest.h>

#include "core/video/video_asset.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

ContentHash hash_of(std::uint8_t byte) {
  ContentHash::Bytes bytes{};
  bytes.fill(byte);
  return ContentHash(bytes);
}

// The asset columns these reads use, with one photo, one video, one row whose path would lead
// out of the library and one whose hash is not 32 bytes.
class AssetRows : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_.emplace(*db::Pool::open(db::ConnectionSettings{dir_ / "catalog.db"}));
    auto connection = *pool_->acquire();
    ASSERT_TRUE(connection->execute(
        "CREATE TABLE assets (id TEXT PRIMARY KEY, kind TEXT NOT NULL, original_path TEXT NOT NULL,"
        " original_hash BLOB NOT NULL, orientation INTEGER)"));
    insert(*connection, photo_, "photo", "2024/a.jpg", hash_of(1), "6");
    insert(*connection, video_, "video", "2024/b.mov", hash_of(2), "NULL");
    insert(*connection, escaping_, "photo", "../outside.jpg", hash_of(3), "NULL");
    ASSERT_TRUE(connection->execute("INSERT INTO assets VALUES ('" + short_hash_.to_string() +
                                    "', 'video', 'c.mov', x'0102', NULL)"));
  }
  static void insert(db::Connection& connection, const Uuid& id, const std::string& kind, const std::string& path,
                     const ContentHash& hash, const std::string& orientation) {
    ASSERT_TRUE(connection.execute("INSERT INTO assets VALUES ('" + id.to_string() + "', '" + kind + "', '" + path +
                                   "', x'" + hash.to_hex() + "', " + orientation + ")"));
  }

  testing::TempDir dir_;
  std::optional<db::Pool> pool_;
  const Uuid photo_ = Uuid::new_v4();
  const Uuid video_ = Uuid::new_v4();
  const Uuid escaping_ = Uuid::new_v4();
  const Uuid short_hash_ = Uuid::new_v4();
};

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
