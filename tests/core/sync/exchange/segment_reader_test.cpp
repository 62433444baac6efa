// Pulling the computers' segments: strict number order from each cursor, bounded transactions
// per segment, and a device that cannot be read waiting for the next pull without stopping others.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "core/db/transaction.h"
#include "core/oplog/oplog.h"

#include "core/library/library_paths.h"
#include "core/oplog/store.h"
#include "core/sync/exchange/segment_files.h"
#include "tests/core/sync/exchange/computers.h"
#include "tests/support/captured_log.h"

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

// Another computer's setting whose value is larger than a setting may be (a segment written by
// hand: that computer's journal refuses it) is refused as the line is read and never stored, so
// no later open reads it again; the rest of the segment is applied.
TEST_F(Pull, ASettingTooLargeForItsFieldIsRefusedAndNotStored) {
  a_.change(AssetKey{hash_of(1)}, OpField::Favorite, true);
  a_.change(SettingKey{"theme"}, OpField::Setting, Json("dark"));
  ASSERT_TRUE(a_.flush());
  std::string objects = "[";
  for (int i = 0; i < 10'000; ++i) objects += i == 0 ? R"({"a":1})" : R"(,{"a":1})";
  objects += "]";
  std::ostringstream read;
  read << std::ifstream(segment(a_, 1), std::ios::binary).rdbuf();
  std::string bytes = read.str();
  const auto at = bytes.find(R"("value":"dark")");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 14, R"("value":)" + objects);
  std::ofstream(segment(a_, 1), std::ios::binary | std::ios::trunc) << bytes;

  const auto pulled = b_.pull().value();
  EXPECT_EQ(pulled.undecodable_lines, 1u);
  EXPECT_EQ(pulled.applied, 1u);
  EXPECT_EQ(b_.text_of("SELECT favorite FROM assets"), "1");
  EXPECT_EQ(b_.text_of("SELECT COUNT(*) FROM library_settings"), "0");
}

TEST_F(Pull, AnotherComputersTrashIsNotedWithTheTimeItArrived) {
  a_.change(AssetKey{hash_of(1)}, OpField::DeletedAt, std::int64_t{1});
  a_.change(AssetKey{hash_of(2)}, OpField::DeletedAt, std::int64_t{2});  // no row here yet: it waits
  ASSERT_TRUE(a_.flush());
  ASSERT_TRUE(b_.pull());
  EXPECT_EQ(b_.text_of("SELECT deleted_at FROM assets"), "1");
  const std::string received = std::to_string(b_.clock.now());
  EXPECT_EQ(b_.text_of("SELECT group_concat(entity || '=' || received_at, ' ') FROM trash_received"),
            "asset:" + hash_of(1).to_hex() + "=" + received + " asset:" + hash_of(2).to_hex() + "=" + received);
  b_.exec("DELETE FROM assets");
  EXPECT_EQ(b_.text_of("SELECT COUNT(*) FROM trash_received"), "1") << "a purged asset leaves no receipt";
}

// Another computer's segment far larger than ours, written straight into its folder.
void write_large_segment(const fs::path& file, const Computer& writer, int ops) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  for (int i = 0; i < ops; ++i) {
    const Op op{Hlc{static_cast<std::uint64_t>(writer.clock.now()), static_cast<std::uint32_t>(i), writer.device},
                AssetKey{hash_of(1)}, OpField::Favorite, OpValue{i % 2 == 0}};
    out << op_to_json(op).value() << "\n";
  }
}

TEST_F(Pull, TheUsersChangesGoOnWhileALargeSegmentIsApplied) {
  constexpr int kOps = 20'000;
  write_large_segment(segment(a_, 1), a_, kOps);
  b_.insert_asset(2, hash_of(2));
  std::atomic<bool> pulled = false;
  std::thread pull([&] {
    EXPECT_EQ(b_.pull().value().applied, static_cast<std::uint64_t>(kOps));
    pulled = true;
  });
  // A change waits for the write lock at most a second, as a command's would.
  db::ConnectionSettings settings;
  settings.file = b_.catalogue_file;
  settings.busy_timeout = std::chrono::seconds(1);
  auto user = db::Connection::open(settings).value();
  int changes = 0;
  while (!pulled) {
    auto transaction = db::Transaction::begin(user, db::TransactionKind::Immediate);
    if (!transaction) {
      ADD_FAILURE() << "the user's change failed: " << transaction.error().text();
      break;
    }
    auto recorded = journal_record_op(*transaction, b_.journal(), AssetKey{hash_of(2)}, OpField::Favorite,
                                      OpValue{changes % 2 == 0});
    if (!recorded) {
      ADD_FAILURE() << "the user's change failed: " << recorded.error().message();
      break;
    }
    if (auto committed = transaction->commit(); !committed) {
      ADD_FAILURE() << "the user's change failed: " << committed.error().text();
      break;
    }
    ++changes;
  }
  pull.join();
  EXPECT_GT(changes, 1);
  EXPECT_EQ(cursor(b_, a_), 1u);
  EXPECT_EQ(b_.text_of("SELECT favorite FROM assets WHERE original_path = 'a1.jpg'"), "0");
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

// A device that waits is reported when it starts waiting and when where or why changes, not at
// every pull; one that moves on and waits again is reported again.
TEST_F(Pull, AWaitingDeviceIsReportedOncePerChangeOfItsWait) {
  for (int i = 0; i < 4; ++i) {
    a_.change(AssetKey{hash_of(1)}, OpField::Rating, static_cast<std::uint64_t>(i + 1));
    ASSERT_TRUE(a_.flush());
  }
  const auto away = [&](std::uint64_t n) { fs::rename(segment(a_, n), segment(a_, n).string() + ".away"); };
  const auto back = [&](std::uint64_t n) { fs::rename(segment(a_, n).string() + ".away", segment(a_, n)); };
  CapturedLog::instance().take();
  const auto reported = [] {
    const auto lines = CapturedLog::instance().take();
    return CapturedLog::count(lines, "op log: waiting for a segment") +
           CapturedLog::count(lines, "op log: a segment is still being written");
  };
  away(2);
  for (int pull = 0; pull < 3; ++pull) ASSERT_EQ(b_.pull().value().gaps, 1u);
  EXPECT_EQ(reported(), 1u) << "three pulls held before segment 2";
  back(2);
  b_.share->faults.torn_read = 1;
  for (int pull = 0; pull < 2; ++pull) ASSERT_EQ(b_.pull().value().devices_passed_by, 1u);
  EXPECT_EQ(reported(), 1u) << "held at segment 2 for another reason";
  b_.share->faults.torn_read = 0;
  ASSERT_EQ(b_.pull().value().segments, 3u);
  EXPECT_EQ(reported(), 0u);
  for (std::uint64_t rating : {9, 10}) {
    a_.change(AssetKey{hash_of(1)}, OpField::Rating, rating);
    ASSERT_TRUE(a_.flush());
  }
  away(5);
  ASSERT_EQ(b_.pull().value().gaps, 1u);
  EXPECT_EQ(reported(), 1u) << "waiting again after it had caught up";
}

// The time source fails once the first segment is read, so its apply ends by an exception half-way.
class ClockThatStops final : public Clock {
 public:
  std::int64_t now() const override {
    if (calls++ > 0) throw std::runtime_error("the clock stopped");
    return 1'700'000'000'000;
  }
  mutable int calls = 0;
};

TEST_F(Pull, AnApplyEndedByAnExceptionLeavesEveryConnectionFlushingItsCommits) {
  a_.change(AssetKey{hash_of(1)}, OpField::Favorite, true);
  ASSERT_TRUE(a_.flush());
  ClockThatStops clock;
  const SyncSite usual = b_.site();
  const SyncSite site{usual.root, usual.device, usual.pool, usual.catalogue_path, clock, usual.share, nullptr, nullptr, {}};
  EXPECT_THROW((void)reader_pull_peers(site), std::runtime_error);
  ASSERT_EQ(clock.calls, 2) << "the apply had begun";
  std::vector<db::PooledConnection> all;
  while (all.size() < b_.pool.size()) all.push_back(b_.pool.acquire().value());
  for (const auto& connection : all) {
    auto synchronous = connection->prepare("PRAGMA synchronous").value();
    ASSERT_TRUE(synchronous.step().value());
    EXPECT_EQ(synchronous.column_int64(0), 2) << "FULL";
  }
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
