#include "core/thumbnails/cache/disk.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::TempDir;

TEST(CacheIndex, EvictsTheLeastRecentlyUsedToStayWithinTheCapacity) {
  CacheIndex index(100);
  EXPECT_TRUE(index.insert("a", 40).empty());
  EXPECT_TRUE(index.insert("b", 40).empty());
  index.touch("a");
  EXPECT_EQ(index.insert("c", 40), std::vector<std::string>{"b"});
  EXPECT_EQ(index.keys_by_recency(), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(index.used_bytes(), 80u);
  // Writing a key again makes it the most recent and replaces its size.
  EXPECT_TRUE(index.insert("a", 10).empty());
  EXPECT_EQ(index.keys_by_recency(), (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(index.used_bytes(), 50u);
}

TEST(CacheIndex, AFileOfExactlyTheCapacityStaysAndALargerOneIsNeverHeld) {
  CacheIndex index(100);
  index.insert("a", 30);
  index.insert("b", 30);
  EXPECT_EQ(index.insert("big", 101), std::vector<std::string>{"big"});
  EXPECT_FALSE(index.contains("big"));
  EXPECT_EQ(index.used_bytes(), 60u);
  EXPECT_EQ(index.insert("exact", 100), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(index.used_bytes(), 100u);
}

TEST(CacheIndex, LoweringTheCapacityEvictsAndRaisingItDoesNot) {
  CacheIndex index(100);
  index.insert("a", 30);
  index.insert("b", 30);
  index.insert("c", 30);
  EXPECT_TRUE(index.set_capacity(1000).empty());
  EXPECT_EQ(index.set_capacity(40), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(index.used_bytes(), 30u);
}

void write_file(const std::filesystem::path& path, std::size_t size, std::time_t mtime = 0) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(size, 'x');
  if (mtime != 0) {
    const timespec times[2] = {{mtime, 0}, {mtime, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
}

TEST(ThumbDiskCacheOpen, IndexesByLastWriteTimeEvictsTheOldestAndDeletesTemporaryFiles) {
  TempDir dir;
  write_file(dir / "thumbnails/aa/new.webp", 40, 3000);
  write_file(dir / "thumbnails/aa/old.webp", 40, 1000);
  write_file(dir / "faces/bb/mid.webp", 40, 2000);
  write_file(dir / "faces/bb/x.webp.tmp-1234", 10);
  auto cache = thumb_disk_cache_open(dir.path(), 80);
  ASSERT_TRUE(cache);
  EXPECT_FALSE((*cache)->contains("thumbnails/aa/old.webp"));
  EXPECT_FALSE(std::filesystem::exists(dir / "thumbnails/aa/old.webp"));
  EXPECT_FALSE(std::filesystem::exists(dir / "faces/bb/x.webp.tmp-1234"));
  EXPECT_TRUE((*cache)->contains("faces/bb/mid.webp"));
  EXPECT_TRUE((*cache)->contains("thumbnails/aa/new.webp"));
  EXPECT_EQ((*cache)->used_bytes(), 80u);
  // The older of the two leaves first.
  (*cache)->put("thumbnails/cc/next.webp", std::string(40, 'n'));
  EXPECT_FALSE(std::filesystem::exists(dir / "faces/bb/mid.webp"));
}

TEST(ThumbDiskCacheOpen, AFolderThatCannotBeCreatedFailsTheOpen) {
  TempDir dir;
  write_file(dir / "file", 1);
  EXPECT_FALSE(thumb_disk_cache_open(dir / "file" / "cache", 100));
}

TEST(ThumbDiskCache, AHitIsServedAndMarkedUsedAndAnEmptyFileIsForgotten) {
  TempDir dir;
  auto cache = *thumb_disk_cache_open(dir.path(), 1000);
  cache->put("thumbnails/aa/a.webp", "bytes");
  write_file(dir / "thumbnails/aa/a.webp", 0);  // emptied behind the cache's back
  EXPECT_EQ(cache->get("thumbnails/aa/a.webp"), std::nullopt);
  EXPECT_FALSE(cache->contains("thumbnails/aa/a.webp"));
  EXPECT_FALSE(std::filesystem::exists(dir / "thumbnails/aa/a.webp"));

  cache->put("thumbnails/aa/b.webp", "bytes");
  write_file(dir / "thumbnails/aa/b.webp", 5, 1000);
  EXPECT_EQ(cache->get("thumbnails/aa/b.webp"), "xxxxx");
  struct stat info {};
  ::stat((dir / "thumbnails/aa/b.webp").c_str(), &info);
  EXPECT_GT(info.st_mtim.tv_sec, 1000);
  // A file another program put there after the open is not served.
  write_file(dir / "thumbnails/aa/c.webp", 5);
  EXPECT_EQ(cache->get("thumbnails/aa/c.webp"), std::nullopt);
}

TEST(ThumbDiskCache, AFileLargerThanTheCapacityIsWrittenAndDeletedAgain) {
  TempDir dir;
  auto cache = *thumb_disk_cache_open(dir.path(), 10);
  cache->put("faces/big.webp", std::string(11, 'b'));
  EXPECT_FALSE(cache->contains("faces/big.webp"));
  EXPECT_FALSE(std::filesystem::exists(dir / "faces/big.webp"));
  EXPECT_EQ(cache->used_bytes(), 0u);
}

}  // namespace
}  // namespace quillory
