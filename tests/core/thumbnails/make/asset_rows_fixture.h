#pragma once
// A catalogue of the asset columns that the thumbnail and playback reads use.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "core/base/content_hash.h"
#include "core/base/uuid.h"
#include "core/db/connection.h"
#include "core/db/pool.h"
#include "tests/support/filled_hash.h"
#include "tests/support/temp_dir.h"

namespace quillory::testing {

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

}  // namespace quillory::testing
