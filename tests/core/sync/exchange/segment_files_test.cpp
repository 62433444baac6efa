// Segment names, listing and numbering of a device directory, and the scan of the sync folder.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "core/sync/exchange/segment_files.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

TEST(SegmentName, ParsesOnlyTenOrMoreDigitsAndTheExactSuffix) {
  const struct {
    const char* name;
    std::optional<std::uint64_t> sequence;
  } cases[] = {
      {"0000000001.ops.ndjson", 1},
      {"00000000001.ops.ndjson", 1},
      {"12345678901.ops.ndjson", 12345678901ULL},
      {"18446744073709551615.ops.ndjson", 18446744073709551615ULL},
      {"18446744073709551616.ops.ndjson", std::nullopt},
      {"000000001.ops.ndjson", std::nullopt},
      {"00000000a1.ops.ndjson", std::nullopt},
      {"+000000001.ops.ndjson", std::nullopt},
      {"0000000001.OPS.NDJSON", std::nullopt},
      {"0000000001.ops.ndjson.tmp-67e55044-10b1-426f-9247-bb680e5fe0c8", std::nullopt},
      {".ops.ndjson", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(segment_name_parse(c.name), c.sequence) << c.name;
  EXPECT_EQ(segment_file_name(1), "0000000001.ops.ndjson");
  EXPECT_EQ(segment_file_name(12345678901ULL), "12345678901.ops.ndjson");
}

class SegmentFiles : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir_ / ".quillory" / "sync"); }
  fs::path sync() const { return dir_ / ".quillory" / "sync"; }
  static void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x\n";
  }

  testing::TempDir dir_;
  LocalShareFs share_{dir_ / ".quillory" / "sync"};
};

TEST_F(SegmentFiles, NextNumberIsAboveTheListingAndWhatWasPublishedBefore) {
  const auto device = sync() / "67e55044-10b1-426f-9247-bb680e5fe0c8";
  EXPECT_EQ(journal_segment_write_next(share_, device, "a\n", 0).value(), 1u);  // created on demand
  touch(device / "0000000005.ops.ndjson");
  touch(device / "0000000003.ops.ndjson.tmp-x");
  touch(device / "notes.txt");
  EXPECT_EQ(journal_segment_list(share_, device).value(), (std::vector<std::uint64_t>{1, 5}));
  EXPECT_EQ(journal_segment_write_next(share_, device, "b\n", 0).value(), 6u);
  // Pruned away or not listed yet: the remembered number still holds.
  EXPECT_EQ(journal_segment_write_next(share_, device, "c\n", 40).value(), 41u);
  EXPECT_EQ(journal_segment_list(share_, sync() / "missing").value(), std::vector<std::uint64_t>{});
}

TEST_F(SegmentFiles, PublishingIntoAGoneLibraryFolderCreatesNothing) {
  fs::remove_all(dir_ / ".quillory");
  const auto device = sync() / "67e55044-10b1-426f-9247-bb680e5fe0c8";
  const auto written = journal_segment_write_next(share_, device, "a\n", 0);
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().is_not_found());
  EXPECT_FALSE(fs::exists(dir_ / ".quillory"));
}

TEST_F(SegmentFiles, ScanTakesDirectoriesNamedByDeviceIdsOnly) {
  touch(sync() / "67E55044-10B1-426F-9247-BB680E5FE0C8" / "0000000002.ops.ndjson");
  fs::create_directories(sync() / "{11111111-2222-4333-8444-555555555555}");
  fs::create_directories(sync() / "snapshots");
  touch(sync() / "22222222-2222-4333-8444-555555555555");  // a file, not a directory
  fs::create_directory_symlink(sync() / "snapshots", sync() / "33333333-2222-4333-8444-555555555555");
  auto scanned = sync_dir_scan(share_, sync()).value();
  std::sort(scanned.begin(), scanned.end(), [](const auto& a, const auto& b) { return a.device < b.device; });
  ASSERT_EQ(scanned.size(), 2u);
  EXPECT_EQ(scanned[0].device.to_string(), "11111111-2222-4333-8444-555555555555");
  EXPECT_TRUE(scanned[0].sequences.empty());
  EXPECT_EQ(scanned[1].device.to_string(), "67e55044-10b1-426f-9247-bb680e5fe0c8");
  EXPECT_EQ(scanned[1].sequences, std::vector<std::uint64_t>{2});
  EXPECT_TRUE(sync_dir_scan(share_, dir_ / "nowhere").value().empty());
}

}  // namespace
}  // namespace quillory
