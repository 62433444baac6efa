#include "core/thumbnails/cache/storage_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "core/compute/task.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::TempDir;

class StorageCommands : public ::testing::Test {
 protected:
  std::filesystem::path meta() const { return dir_ / "lib" / ".quillory"; }
  void put(const std::filesystem::path& path, std::size_t size) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
  }
  std::shared_ptr<ThumbStore> store(bool on_network) {
    return thumb_store_new(dir_ / "lib", dir_ / "cache", 2'000'000'000, on_network);
  }
  CapacitySettingWrite saver() {
    return [this](std::uint64_t n) -> Status<std::string> {
      if (fail_save_) return make_unexpected(std::string("io error at settings: disk full"));
      saved_.push_back(n);
      return {};
    };
  }

  TempDir dir_;
  std::vector<std::uint64_t> saved_;
  bool fail_save_ = false;
};

TEST_F(StorageCommands, OnlyOfferedCapacitiesAreTakenAndSaved) {
  auto local = store(false);
  auto refused = block_on(thumb_storage_capacity_change(local, 3'000'000'000, saver())).value();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "3000000000 bytes is not an offered size of the thumbnail cache");
  EXPECT_TRUE(saved_.empty());
  for (std::uint64_t offered : kThumbCacheOfferedSizes) {
    auto status = block_on(thumb_storage_capacity_change(local, offered, saver())).value();
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(status->capacity_bytes, offered);
    EXPECT_FALSE(status->on_network);
    EXPECT_EQ(status->used_bytes, 0u);
  }
  EXPECT_EQ(saved_, std::vector<std::uint64_t>(kThumbCacheOfferedSizes.begin(), kThumbCacheOfferedSizes.end()));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "cache"));
}

TEST_F(StorageCommands, AFailedSaveChangesNothing) {
  auto network = store(true);
  fail_save_ = true;
  auto status = block_on(thumb_storage_capacity_change(network, 1'000'000'000, saver())).value();
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "io error at settings: disk full");
  EXPECT_EQ(network->capacity_bytes().load(), 2'000'000'000u);
}

TEST_F(StorageCommands, LoweringTheCapacityOfANetworkCacheDeletesTheLeastRecentlyUsed) {
  // Two sparse files of 600 MB each: the older goes when the capacity drops to 1 GB.
  for (const char* name : {"old.webp", "new.webp"}) {
    const auto path = dir_ / "cache" / "thumbnails" / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "x";
    std::filesystem::resize_file(path, 600'000'000);
  }
  // Used a minute apart, whatever the file system's time stamp resolution.
  const auto old = dir_ / "cache" / "thumbnails" / "old.webp";
  std::filesystem::last_write_time(old, std::filesystem::last_write_time(old) - std::chrono::minutes(1));
  auto network = store(true);
  EXPECT_EQ(block_on(network->status()).value().used_bytes, 1'200'000'000u);
  auto status = block_on(thumb_storage_capacity_change(network, 1'000'000'000, saver())).value();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->on_network);
  EXPECT_EQ(status->used_bytes, 600'000'000u);
  EXPECT_EQ(status->capacity_bytes, 1'000'000'000u);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "cache" / "thumbnails" / "old.webp"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "cache" / "thumbnails" / "new.webp"));
}

TEST_F(StorageCommands, PrefetchFillsTheCacheWithServablePathsOnly) {
  auto network = store(true);
  put(meta() / "thumbnails" / "aa" / "a.webp", 5);
  put(meta() / "faces" / "f.webp", 5);
  put(meta() / "proxies" / "p.webp", 5);
  const std::vector<std::string> paths{(meta() / "thumbnails" / "aa" / "a.webp").string(),
                                       (meta() / "faces" / "f.webp").string(),
                                       (meta() / "proxies" / "p.webp").string(),
                                       (meta() / "thumbnails" / "missing.webp").string()};
  ASSERT_TRUE(block_on(thumbs_prefetch_paths(network, dir_ / "lib", paths)));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "cache" / "thumbnails" / "aa" / "a.webp"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "cache" / "faces" / "f.webp"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "cache" / "proxies"));
  EXPECT_EQ(network->prefetch_generation().load(), 1u);

  // Keys already cached are skipped without touching a file: the share copy is gone now.
  std::filesystem::remove(meta() / "faces" / "f.webp");
  ASSERT_TRUE(block_on(thumbs_prefetch_paths(network, dir_ / "lib", paths)));
  EXPECT_EQ(network->prefetch_generation().load(), 2u);
}

TEST_F(StorageCommands, PrefetchOnALocalLibraryReadsNothingButStillCountsTheRequest) {
  auto local = store(false);
  put(meta() / "thumbnails" / "a.webp", 5);
  ASSERT_TRUE(block_on(thumbs_prefetch_paths(local, dir_ / "lib", {(meta() / "thumbnails" / "a.webp").string()})));
  EXPECT_EQ(local->prefetch_generation().load(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "cache"));
}

TEST_F(StorageCommands, ALaterPrefetchStopsAnEarlierOneFromStartingMoreReads) {
  auto network = store(true);
  std::vector<std::string> paths;
  for (int i = 0; i < 400; ++i) {
    const auto path = meta() / "thumbnails" / (std::to_string(i) + ".webp");
    put(path, 100);
    paths.push_back(path.string());
  }
  auto first = spawn(thumbs_prefetch_paths(network, dir_ / "lib", paths));
  while (network->prefetch_generation().load() == 0) std::this_thread::yield();
  ASSERT_TRUE(block_on(thumbs_prefetch_paths(network, dir_ / "lib", {})));
  ASSERT_TRUE(first.wait());
  const auto status = block_on(network->status()).value();
  EXPECT_LT(status.used_bytes, 400u * 100u);
}

}  // namespace
}  // namespace quillory
