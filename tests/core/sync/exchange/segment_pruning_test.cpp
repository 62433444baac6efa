// Pruning this computer's old segments under the cover of an old snapshot.
#include <gtest/gtest.h>

#include <fstream>

#include "core/library/library_paths.h"
#include "core/oplog/store.h"
#include "core/sync/exchange/segment_files.h"
#include "core/sync/exchange/snapshot_files.h"
#include "tests/core/sync/exchange/computers.h"

namespace quillory::testing {
namespace {

namespace fs = std::filesystem;
constexpr std::int64_t kDay = 86'400'000;

class Pruning : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::uint64_t n = 1; n <= 130; ++n) ASSERT_TRUE(a_.share->publish(own(), segment_file_name(n), "x\n"));
    ASSERT_TRUE(a_.share->publish(own(), "0000000001.ops.ndjson.tmp-x", "stray"));
    std::ofstream(database_) << "db";
  }
  fs::path own() const { return device_sync_dir(library_.root(), a_.device); }
  void snapshot(std::int64_t age, std::map<Uuid, std::uint64_t> devices, const Uuid& writer) {
    auto connection = a_.pool.acquire().value();
    const auto version = store_catalog_version(*connection).value();
    const Hlc hlc{static_cast<std::uint64_t>(a_.clock.now() - age), 0, writer};
    ASSERT_TRUE(snapshot_vector_write(*a_.share, snapshots_dir(library_.root()), hlc, database_, {version, devices}));
  }
  void set_cursor(std::uint64_t n) {
    auto connection = a_.pool.acquire().value();
    ASSERT_TRUE(store_cursor_advance(*connection, a_.device, n));
  }
  std::vector<std::uint64_t> left() { return journal_segment_list(*a_.share, own()).value(); }

  SharedLibrary library_;
  Computer& a_ = library_.add_computer();
  fs::path database_ = library_.root() / "local.sqlite";
};

TEST_F(Pruning, RemovesUpToTheLesserOfItsReadPositionAndTheCoverOfTheOldSnapshot) {
  snapshot(30 * kDay, {{a_.device, 120}}, a_.device);  // not older than 30 days
  set_cursor(80);
  EXPECT_EQ(prune_own_segments(a_.site()).value(), 0u);
  snapshot(31 * kDay, {{a_.device, 120}}, Uuid::new_v4());
  EXPECT_EQ(prune_own_segments(a_.site()).value(), 80u);
  EXPECT_EQ(left().front(), 81u);
  EXPECT_TRUE(fs::exists(own() / "0000000001.ops.ndjson.tmp-x"));
  set_cursor(130);
  EXPECT_EQ(prune_own_segments(a_.site()).value(), 40u);
}

TEST_F(Pruning, TheHighestSegmentAlwaysStays) {
  snapshot(40 * kDay, {{a_.device, 500}}, a_.device);
  set_cursor(500);
  EXPECT_EQ(prune_own_segments(a_.site()).value(), 129u);
  EXPECT_EQ(left(), std::vector<std::uint64_t>{130});
}

TEST_F(Pruning, NothingGoesWithoutACoverForThisComputer) {
  set_cursor(100);
  snapshot(40 * kDay, {{Uuid::new_v4(), 100}}, Uuid::new_v4());
  EXPECT_EQ(prune_own_segments(a_.site()).value(), 0u);
  EXPECT_EQ(left().size(), 130u);
}

TEST_F(Pruning, ASegmentGoneMeanwhileFailsTheStep) {
  ASSERT_TRUE(a_.share->list(own()));  // this view's listing still shows segment 3 afterwards
  a_.share->faults.stale_listing = 1;
  fs::remove(own() / segment_file_name(3));
  const auto pruned = prune_old_segments(*a_.share, own(), 10);
  ASSERT_FALSE(pruned);
  EXPECT_TRUE(pruned.error().is_not_found());
  a_.share->faults.stale_listing = 0;
  EXPECT_EQ(left().front(), 4u);  // 1 and 2 stay removed
}

}  // namespace
}  // namespace quillory::testing
