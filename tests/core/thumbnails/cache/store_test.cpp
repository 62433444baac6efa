#include "core/thumbnails/cache/store.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/compute/task.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::TempDir;

std::optional<std::string> bytes_of(const ShareReadResult& read) {
  if (!read) return std::nullopt;
  return *read;
}

class CountingReader final : public ShareReader {
 public:
  Result<std::string, IoError> read(const std::filesystem::path& path) const override {
    ++reads;
    return FsShareReader(path.parent_path()).read(path);
  }
  mutable std::atomic<int> reads{0};
};

class ThumbStoreTest : public ::testing::Test {
 protected:
  void put_on_share(const std::string& key, const std::string& bytes) {
    const auto path = dir_ / "lib" / ".quillory" / key;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::shared_ptr<ThumbStore> store(bool on_network) {
    return std::make_shared<ThumbStore>(dir_ / "lib", dir_ / "cache", 2'000'000'000, on_network, reader_);
  }

  TempDir dir_;
  std::shared_ptr<CountingReader> reader_ = std::make_shared<CountingReader>();
};

TEST_F(ThumbStoreTest, ALocalLibraryReadsTheShareDirectlyAndCreatesNoCache) {
  put_on_share("thumbnails/aa/a.webp", "webp");
  auto local = store(false);
  EXPECT_EQ(bytes_of(block_on(local->read("thumbnails/aa/a.webp")).value()), "webp");
  EXPECT_EQ(block_on(local->fill_permit()).value(), std::nullopt);
  const ThumbStorageStatus status = block_on(local->status()).value();
  EXPECT_FALSE(status.on_network);
  EXPECT_EQ(status.used_bytes, 0u);
  EXPECT_EQ(thumb_storage_status_json(status).dump(),
            R"({"volume_kind":"local","used_bytes":0,"capacity_bytes":2000000000,)"
            R"("capacity_options_bytes":[1000000000,2000000000,5000000000,10000000000]})");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "cache"));
}

TEST_F(ThumbStoreTest, ANetworkLibraryFillsItsCacheFromTheShareAndThenServesFromIt) {
  put_on_share("thumbnails/aa/a.webp", "webp");
  auto network = store(true);
  EXPECT_EQ(bytes_of(block_on(network->read("thumbnails/aa/a.webp")).value()), "webp");
  EXPECT_EQ(bytes_of(block_on(network->read("thumbnails/aa/a.webp")).value()), "webp");
  EXPECT_EQ(reader_->reads, 1);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "cache" / "thumbnails" / "aa" / "a.webp"));
  EXPECT_EQ(block_on(network->status()).value().used_bytes, 4u);
}

TEST_F(ThumbStoreTest, MissingAndEmptyFilesOnTheShareAreNotCached) {
  put_on_share("faces/empty.webp", "");
  auto network = store(true);
  ShareReadResult missing = block_on(network->read("faces/missing.webp")).value();
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().not_on_share());
  EXPECT_EQ(missing.error().text(), "this file is not on the share");
  ShareReadResult empty = block_on(network->read("faces/empty.webp")).value();
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().text(), "reading from the share failed: the file on the share is empty");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "cache" / "faces" / "empty.webp"));
}

TEST_F(ThumbStoreTest, AFailedOpenIsRememberedAndReadsGoToTheShare) {
  put_on_share("thumbnails/a.webp", "webp");
  std::ofstream(dir_ / "cache") << "a file where the cache folder should be";
  auto network = store(true);
  EXPECT_EQ(block_on(network->disk()).value(), nullptr);
  std::filesystem::remove(dir_ / "cache");
  EXPECT_EQ(block_on(network->disk()).value(), nullptr);
  EXPECT_EQ(bytes_of(block_on(network->read("thumbnails/a.webp")).value()), "webp");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "cache"));
}

}  // namespace
}  // namespace quillory
