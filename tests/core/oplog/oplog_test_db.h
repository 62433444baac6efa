#pragma once
// A migrated catalogue in a temporary folder for the op-log tests, and a clock they set.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/library/catalog.h"
#include "core/library/device_context.h"
#include "core/db/pool.h"
#include "core/oplog/hlc.h"
#include "tests/support/temp_dir.h"

namespace quillory {
inline void PrintTo(const Hlc& hlc, std::ostream* out) { *out << hlc_debug_text(hlc); }
}  // namespace quillory

namespace quillory::testing {

class FixedClock final : public Clock {
 public:
  explicit FixedClock(std::int64_t now) : now_(now) {}
  std::int64_t now() const override { return now_.load(); }
  void set(std::int64_t now) { now_.store(now); }

 private:
  std::atomic<std::int64_t> now_;
};

class CatalogueFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = catalog_initialize(dir_ / "catalog.db");
    ASSERT_TRUE(opened) << opened.error().message();
    pool_.emplace(std::move(*opened));
  }
  void TearDown() override {
    if (pool_) pool_->close();
  }

  db::Pool& pool() { return *pool_; }
  db::PooledConnection connection() {
    auto taken = pool_->acquire();
    EXPECT_TRUE(taken);
    return std::move(*taken);
  }
  // The first column of the first row as text ("NULL" for NULL, "" when there is no row).
  std::string text_of(std::string_view sql) {
    auto c = connection();
    auto statement = c->prepare(sql);
    EXPECT_TRUE(statement) << (statement ? "" : statement.error().text());
    if (!statement) return "";
    auto row = statement->step();
    if (!row || !*row) return "";
    return statement->column_is_null(0) ? "NULL" : statement->column_text(0);
  }
  void exec(std::string_view sql) {
    auto c = connection();
    auto done = c->execute(sql);
    ASSERT_TRUE(done) << done.error().text();
  }

  // A minimal photo row.
  void insert_asset(std::string_view id, std::string_view hash_hex) {
    exec("INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at) VALUES ('" +
         std::string(id) + "', 'photo', 'a.jpg', x'" + std::string(hash_hex) + "', 'a.jpg', 0)");
  }

  TempDir dir_;
  std::optional<db::Pool> pool_;
};

}  // namespace quillory::testing
