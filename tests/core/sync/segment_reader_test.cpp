// Pulling the computers' segments: strict number order from each cursor, one transaction per
// segment, and a device that cannot be read waiting for the next pull without stopping others.
#include <gtest/gtest.h>

#include <fstream>

#include "core/library/library_paths.h"
#include "core/oplog/store.h"
#include "core/sync/segment_name.h"
#include "tests/core/sync/computers.h"

namespace quillory::testing {
namespace {

namespace fs = std::filesystem;

TEST(ContiguousRun, TakesOnlyTheNumbersThatFollowTheCursor) {
  using Seqs = std::vector<std::uint64_t>;
  const struct {
    Seqs listed;
    std::uint64_t cursor;
    SegmentRun run;
  } cases[] = {
      {{1, 2, 4, 5, 7}, 3, {{4, 5}, true}},
      {{1, 2, 4, 5, 7}, 5, {{}, true}},
      {{3, 4}, 0, {{}, true}},
      {{1, 2}, 2, {{}, false}},
      {{}, 0, {{}, false}},
      {{1, 2, 2, 3}, 0, {{1, 2}, true}},  // one number spelt twice
  };
  for (const auto& c : cases) EXPECT_EQ(reader_contiguous_run(c.listed, c.cursor), c.run);
}

class Pull : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto* computer : {&a_, &b_}) computer->insert_asset(1, hash_of(1));
  }
  std::uint64_t cursor(const Computer& reader, const Computer& writer) {
    auto connection = reader.pool.acquire().value();
    return store_cursor_get(*connection, writer.device).value().value_or(0);
  }
  fs::path segment(const Computer& writer, std::uint64_t n) {
    return device_sync_dir(library_.root(), writer.device) / segment_file_name(n);
  }

  SharedLibrary library_;
  Computer& a_ = library_.add_computer();
  Computer& b_ = library_.add_computer();
};

TEST_F(Pull, AppliesOtherComputersChangesAndSkipsItsOwn) {
  a_.change(AssetKey{hash_of(1)}, OpField::Favorite, true);
  a_.change(SettingKey{"theme"}, OpField::Setting, Json("dark"));
  ASSERT_TRUE(a_.flush());
  int reloads = 0;
  auto site = b_.site();
  site.reload_settings = [&]() -> Status<LibraryError> {
    ++reloads;
    return {};
  };
  const auto pulled = reader_pull_peers(site).value();
  EXPECT_EQ(pulled.segments, 1u);
  EXPECT_EQ(pulled.applied, 2u);
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(b_.text_of("SELECT favorite FROM assets"), "1");
  EXPECT_EQ(b_.remote_changes.load(), 2u);
  EXPECT_EQ(cursor(b_, a_), 1u);

  const auto own = a_.pull().value();
  EXPECT_EQ(own.skipped, 2u);
  EXPECT_EQ(cursor(a_, a_), 1u);
}

TEST_F(Pull, AGapHoldsBackTheSegmentsAfterIt) {
  for (int i = 0; i < 3; ++i) {
    a_.change(AssetKey{hash_of(1)}, OpField::Rating, static_cast<std::uint64_t>(i + 1));
    ASSERT_TRUE(a_.flush());
  }
  const auto second = segment(a_, 2);
  fs::rename(second, second.string() + ".away");
  auto pulled = b_.pull().value();
  EXPECT_EQ(pulled.gaps, 1u);
  EXPECT_EQ(cursor(b_, a_), 1u);
  EXPECT_EQ(b_.text_of("SELECT rating FROM assets"), "1");
  fs::rename(second.string() + ".away", second);
  pulled = b_.pull().value();
  EXPECT_EQ(pulled.gaps, 0u);
  EXPECT_EQ(pulled.segments, 2u);
  EXPECT_EQ(b_.text_of("SELECT rating FROM assets"), "3");
}

TEST_F(Pull, ASegmentStillBeingWrittenIsNotVisibleYet) {
  a_.change(AssetKey{hash_of(1)}, OpField::Favorite, true);
  ASSERT_TRUE(a_.flush());
  b_.share->faults.torn_read = 1;
  auto pulled = b_.pull().value();
  EXPECT_EQ(pulled.segments, 0u);
  EXPECT_EQ(pulled.devices_passed_by, 1u);
  EXPECT_EQ(cursor(b_, a_), 0u);
  b_.share->faults.torn_read = 0;
  EXPECT_EQ(b_.pull().value().applied, 1u);
  EXPECT_EQ(cursor(b_, a_), 1u);
}

TEST_F(Pull, AnUnreadableDeviceWaitsWhileTheOthersAreApplied) {
  a_.change(AssetKey{hash_of(1)}, OpField::Favorite, true);
  ASSERT_TRUE(a_.flush());
  b_.change(AssetKey{hash_of(1)}, OpField::Rating, std::uint64_t{4});
  ASSERT_TRUE(b_.flush());
  // b's segment grows past the cap; a reader must not take it into memory.
  fs::resize_file(segment(b_, 1), kSegmentMaxBytes + 1);
  auto& c = library_.add_computer();
  c.insert_asset(1, hash_of(1));
  const auto pulled = c.pull().value();
  EXPECT_EQ(pulled.devices_passed_by, 1u);
  EXPECT_EQ(c.text_of("SELECT favorite FROM assets"), "1");
  EXPECT_EQ(cursor(c, b_), 0u);
}

TEST_F(Pull, OnlyTheSyncFolderFailingFailsThePull) {
  fs::create_directories(sync_dir(library_.root()));
  EXPECT_TRUE(a_.pull());
  fs::remove_all(sync_dir(library_.root()));
  std::ofstream(sync_dir(library_.root())) << "not a folder";
  const auto failed = a_.pull();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, LibraryErrorKind::Io);
  EXPECT_EQ(failed.error().path, sync_dir(library_.root()));
}

}  // namespace
}  // namespace quillory::testing
