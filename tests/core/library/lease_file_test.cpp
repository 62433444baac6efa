#include "core/library/lease_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "core/base/path_text.h"
#include "platform/files.h"
#include "tests/core/library/test_clocks.h"
#include "tests/support/fifo_trap.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::HookClock;
using testing::ManualClock;

constexpr std::int64_t kNow = 1'800'000'000'000;

class LeaseFileTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(root() / ".quillory"); }

  fs::path root() const { return tmp_.path() / "lib"; }
  fs::path lease_path() const { return lease_file_path(root(), "ml"); }

  Result<LeaseAcquisition, IoError> take(const Uuid& device, std::string_view name = "this computer") {
    return lease_acquire(root(), "ml", name, device, clock_);
  }

  void write_lease(const LeaseRecord& record) {
    fs::create_directories(leases_dir(root()));
    ASSERT_TRUE(platform::write_file_synced(lease_path(), lease_record_encode(record)));
  }

  LeaseRecord other_lease(std::uint64_t heartbeat, std::uint64_t ttl = kLeaseTtlMs) const {
    return LeaseRecord{Uuid::new_v4(), other_, "Other", heartbeat - 5, heartbeat, ttl};
  }

  LeaseRecord on_disk() const {
    auto bytes = platform::read_file(lease_path());
    EXPECT_TRUE(bytes);
    auto record = lease_record_decode(bytes.value_or(""));
    EXPECT_TRUE(record);
    return record.value_or(LeaseRecord{});
  }

  // Nothing but the lease file itself: no renewal, moved-aside or half-written file is left.
  std::vector<std::string> leases_folder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(leases_dir(root())))
      names.push_back(entry.path().filename());
    return names;
  }

  testing::TempDir tmp_;
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>(kNow);
  Uuid self_ = Uuid::new_v4();
  Uuid other_ = Uuid::new_v4();
};

const LeaseHandle& taken(const Result<LeaseAcquisition, IoError>& result) {
  static const LeaseHandle none{};
  if (!result) {
    ADD_FAILURE() << result.error().text();
    return none;
  }
  if (result->index() != 0) {
    ADD_FAILURE() << "held by " << std::get<1>(*result).device_name;
    return none;
  }
  return std::get<0>(*result);
}

TEST_F(LeaseFileTest, TakeCreatesTheFolderAndWritesAFreshRecord) {
  auto result = take(self_);
  const LeaseHandle& handle = taken(result);
  EXPECT_EQ(handle.path, root() / ".quillory/leases/ml.json");
  const LeaseRecord record = on_disk();
  EXPECT_EQ(record, (LeaseRecord{handle.token, self_, "this computer", kNow, kNow, 600000}));
  EXPECT_EQ(leases_folder(), std::vector<std::string>{"ml.json"});
}

TEST_F(LeaseFileTest, WithoutTheLibraryFolderTheTakeFailsAndCreatesNothing) {
  fs::remove_all(root() / ".quillory");
  auto result = take(self_);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().is_not_found());
  EXPECT_EQ(result.error().text(),
            "the library folder of " + path_text(leases_dir(root())) + " is not there");
  EXPECT_FALSE(fs::exists(root() / ".quillory"));
}

TEST_F(LeaseFileTest, AnotherComputersLeaseIsHeldUntilItsTtlHasPassed) {
  const LeaseRecord theirs = other_lease(kNow - 600000);
  write_lease(theirs);
  auto held = take(self_);
  ASSERT_TRUE(held);
  ASSERT_EQ(held->index(), 1u);
  EXPECT_EQ(std::get<1>(*held), (LeaseHolder{"Other", other_}));
  EXPECT_EQ(on_disk(), theirs);

  clock_->advance(1);
  auto result = take(self_);
  const LeaseHandle& handle = taken(result);
  EXPECT_NE(handle.token, theirs.token);
  EXPECT_EQ(on_disk(), (LeaseRecord{handle.token, self_, "this computer", kNow + 1, kNow + 1, 600000}));
  EXPECT_EQ(leases_folder(), std::vector<std::string>{"ml.json"});
}

TEST_F(LeaseFileTest, ATtlNearTheLargestValueKeepsTheLeaseHeld) {
  write_lease(other_lease(kNow - 1, std::numeric_limits<std::uint64_t>::max() - 5));
  auto held = take(self_);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->index(), 1u);
}

TEST_F(LeaseFileTest, AHugeTtlOrAFarFutureHeartbeatDoesNotHoldTheLease) {
  for (const LeaseRecord& theirs : {other_lease(kNow - 600001, std::numeric_limits<std::uint64_t>::max() - 5),
                                    other_lease(kNow + 10 * 365 * 86'400'000LL)}) {
    write_lease(theirs);
    auto result = take(self_);
    const LeaseHandle& handle = taken(result);
    EXPECT_EQ(on_disk().token, handle.token);
    ASSERT_TRUE(lease_release(handle));
  }
}

TEST_F(LeaseFileTest, AnUnreadableFileChangedFarInTheFutureDoesNotHoldTheLease) {
  fs::create_directories(leases_dir(root()));
  ASSERT_TRUE(platform::write_file_synced(lease_path(), "{"));
  const std::int64_t changed_s = kNow / 1000 + 365 * 86'400;
  const timespec times[2] = {{changed_s, 0}, {changed_s, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, lease_path().c_str(), times, 0), 0);
  auto result = take(self_);
  taken(result);
}

TEST_F(LeaseFileTest, AFileTooLargeToBeALeaseIsJudgedByItsAge) {
  fs::create_directories(leases_dir(root()));
  ASSERT_TRUE(platform::write_file_synced(lease_path(), std::string(1 << 20, ' ')));
  const std::int64_t changed_s = kNow / 1000 - 11 * 60;
  const timespec times[2] = {{changed_s, 0}, {changed_s, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, lease_path().c_str(), times, 0), 0);
  auto result = take(self_);
  taken(result);
}

// What others can leave under the lease's name is a broken lease, judged by its age: taken once
// it is old, never waited on (a FIFO), never written through (a link).
TEST_F(LeaseFileTest, WhatCannotBeALeaseIsABrokenOneTakenOnceOld) {
  const fs::path outside = tmp_.path() / "outside.txt";
  const std::vector<std::pair<std::string, std::function<void()>>> plants = {
      {"empty folder", [&] { fs::create_directory(lease_path()); }},
      {"folder with a file", [&] { fs::create_directories(lease_path() / "inner"); }},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(lease_path().c_str(), 0666), 0); }},
      {"link", [&] { fs::create_symlink(outside, lease_path()); }},
  };
  for (const auto& [name, plant] : plants) {
    fs::remove_all(leases_dir(root()));
    fs::create_directories(leases_dir(root()));
    std::ofstream(outside) << "untouched";
    plant();
    const std::int64_t changed_s = kNow / 1000 - 11 * 60;
    const timespec times[2] = {{changed_s, 0}, {changed_s, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, lease_path().c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << name;
    std::optional<Result<LeaseAcquisition, IoError>> result;
    ASSERT_TRUE(testing::returns_without_waiting_on(lease_path(), [&] { result.emplace(take(self_)); }))
        << name << ": taking the lease waited on what was planted";
    const LeaseHandle& handle = taken(*result);
    EXPECT_EQ(on_disk().token, handle.token) << name;
    EXPECT_EQ(platform::read_file(outside).value_or(""), "untouched") << name;
    ASSERT_TRUE(lease_release(handle)) << name;
  }
}

TEST_F(LeaseFileTest, ALinkInPlaceOfTheLeasesFolderIsRefused) {
  const fs::path outside = tmp_.path() / "outside";
  fs::create_directories(outside);
  fs::create_symlink(outside, leases_dir(root()));
  auto result = take(self_);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().text().find("is a symbolic link"), std::string::npos) << result.error().text();
  EXPECT_TRUE(fs::is_empty(outside));
}

TEST_F(LeaseFileTest, ALeaseOfThisComputerIsTakenOverAndReadsAsFree) {
  LeaseRecord left = other_lease(kNow);
  left.device_id = self_;
  write_lease(left);
  auto holder = lease_holder_read(root(), "ml", self_, *clock_);
  ASSERT_TRUE(holder);
  EXPECT_FALSE(*holder);
  auto seen_by_other = lease_holder_read(root(), "ml", other_, *clock_);
  ASSERT_TRUE(seen_by_other);
  EXPECT_EQ(*seen_by_other, (LeaseHolder{"Other", self_}));

  auto result = take(self_);
  EXPECT_NE(taken(result).token, left.token);
}

TEST_F(LeaseFileTest, HolderReadNamesALiveLeaseAndCreatesNothing) {
  fs::remove_all(root() / ".quillory");
  auto none = lease_holder_read(root(), "ml", self_, *clock_);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  EXPECT_FALSE(fs::exists(root() / ".quillory"));

  fs::create_directories(root() / ".quillory");
  write_lease(other_lease(kNow));
  auto live = lease_holder_read(root(), "ml", self_, *clock_);
  ASSERT_TRUE(live);
  EXPECT_EQ(*live, (LeaseHolder{"Other", other_}));
  clock_->advance(600001);
  auto expired = lease_holder_read(root(), "ml", self_, *clock_);
  ASSERT_TRUE(expired);
  EXPECT_FALSE(*expired);
}

TEST_F(LeaseFileTest, AnUnreadableFileIsHeldByNobodyForTenMinutesAfterItsLastChange) {
  fs::create_directories(leases_dir(root()));
  ASSERT_TRUE(platform::write_file_synced(lease_path(), "{\"token\":\"0f8b"));
  const std::int64_t changed_s = kNow / 1000;
  const timespec times[2] = {{changed_s, 0}, {changed_s, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, lease_path().c_str(), times, 0), 0);

  clock_->set(kNow + 5 * 60'000);
  const auto started = std::chrono::steady_clock::now();
  auto held = take(self_);
  // Every re-read of the settling wait happened before the verdict.
  EXPECT_GE(std::chrono::steady_clock::now() - started, kLeaseSettleRereads * kLeaseSettlePause);
  ASSERT_TRUE(held);
  ASSERT_EQ(held->index(), 1u);
  EXPECT_EQ(std::get<1>(*held), LeaseHolder{});

  clock_->set(kNow + 11 * 60'000);
  auto result = take(self_);
  taken(result);
  EXPECT_EQ(leases_folder(), std::vector<std::string>{"ml.json"});
}

TEST_F(LeaseFileTest, RenewMovesTheHeartbeatAndKeepsTheRest) {
  auto result = take(self_);
  const LeaseHandle handle = taken(result);
  clock_->advance(180000);
  auto lost = lease_renew(handle);
  ASSERT_TRUE(lost);
  EXPECT_FALSE(*lost);
  EXPECT_EQ(on_disk(), (LeaseRecord{handle.token, self_, "this computer", kNow, kNow + 180000, 600000}));
  EXPECT_EQ(leases_folder(), std::vector<std::string>{"ml.json"});
}

TEST_F(LeaseFileTest, AfterATakeoverRenewIsLostAndReleaseDeletesNothing) {
  auto result = take(self_);
  const LeaseHandle mine = taken(result);
  clock_->advance(600001);
  auto theirs_taken = lease_acquire(root(), "ml", "Other", other_, clock_);
  const LeaseHandle theirs = taken(theirs_taken);
  const LeaseRecord theirs_on_disk = on_disk();

  auto lost = lease_renew(mine);
  ASSERT_TRUE(lost);
  EXPECT_TRUE(*lost);
  ASSERT_TRUE(lease_release(mine));
  EXPECT_EQ(on_disk(), theirs_on_disk);

  ASSERT_TRUE(lease_release(theirs));
  EXPECT_FALSE(fs::exists(lease_path()));
  auto gone = lease_renew(theirs);
  ASSERT_TRUE(gone);
  EXPECT_TRUE(*gone);
  EXPECT_FALSE(fs::exists(lease_path()));
}

TEST_F(LeaseFileTest, ATakeGivesUpWhenTheFileKeepsChangingBetweenJudgementAndRename) {
  fs::create_directories(leases_dir(root()));
  // The take reads the time once before creating and once before judging: a stale lease appears
  // before each creation and is gone again before each rename.
  auto clock = std::make_shared<HookClock>(kNow, [this](int reading) {
    if (reading % 2 == 0) {
      write_lease(other_lease(kNow - 700000));
    } else {
      fs::remove(lease_path());
    }
  });
  auto result = lease_acquire(root(), "ml", "this computer", self_, clock);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(),
            "the lease " + path_text(lease_path()) + " kept changing while acquiring it");
}

TEST_F(LeaseFileTest, AStaleLeaseRenewedDuringTheTakeoverIsPutBack) {
  const LeaseRecord stale = other_lease(kNow - 700000);
  write_lease(stale);
  LeaseRecord renewed = stale;
  renewed.token = Uuid::new_v4();
  renewed.heartbeat_ms = kNow;
  // The other computer replaces its lease right after this take judged it stale.
  auto clock = std::make_shared<HookClock>(kNow, [&](int reading) {
    if (reading == 1) write_lease(renewed);
  });
  auto result = lease_acquire(root(), "ml", "this computer", self_, clock);
  ASSERT_TRUE(result);
  ASSERT_EQ(result->index(), 1u);
  EXPECT_EQ(std::get<1>(*result), (LeaseHolder{"Other", other_}));
  EXPECT_EQ(on_disk(), renewed);
  EXPECT_EQ(leases_folder(), std::vector<std::string>{"ml.json"});
}

TEST_F(LeaseFileTest, AStaleLeaseThatItsHolderRenewsDuringTheTakeoverIsPutBack) {
  const LeaseRecord stale = other_lease(kNow - 700000);
  write_lease(stale);
  LeaseRecord renewed = stale;
  renewed.heartbeat_ms = kNow;  // a renewal keeps the token
  auto clock = std::make_shared<HookClock>(kNow, [&](int reading) {
    if (reading == 1) write_lease(renewed);
  });
  auto result = lease_acquire(root(), "ml", "this computer", self_, clock);
  ASSERT_TRUE(result);
  ASSERT_EQ(result->index(), 1u);
  EXPECT_EQ(on_disk(), renewed);
  EXPECT_EQ(leases_folder(), std::vector<std::string>{"ml.json"});
}

// Another computer takes the lease over while this one renews it: the renewal answers lost and
// leaves the new holder's file alone, so that only one computer goes on as holder.
TEST_F(LeaseFileTest, ATakeoverDuringTheRenewalWinsAndTheRenewalIsLost) {
  auto result = take(self_);
  const LeaseHandle mine = taken(result);
  const LeaseRecord theirs = other_lease(kNow);
  LeaseHandle renewing = mine;
  renewing.clock = std::make_shared<HookClock>(kNow + 1000, [&](int) { write_lease(theirs); });
  auto lost = lease_renew(renewing);
  ASSERT_TRUE(lost) << lost.error().text();
  EXPECT_TRUE(*lost);
  EXPECT_EQ(on_disk(), theirs);
  EXPECT_EQ(leases_folder(), std::vector<std::string>{"ml.json"});
}

// A write that the file system cuts short (here a file-size limit; on a share, a full disk or a
// dropped connection) must not leave a half-written lease behind.
TEST_F(LeaseFileTest, AFileTheTakeCouldNotWriteCompletelyIsRemoved) {
  fs::create_directories(leases_dir(root()));
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto result = take(self_);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &previous, nullptr);

  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, std::errc::file_too_large);
  EXPECT_FALSE(fs::exists(lease_path()));
  // The next computer is not blocked.
  auto other = lease_acquire(root(), "ml", "Other", other_, clock_);
  taken(other);
}

std::int64_t wall_clock_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Exclusive creation, the takeover guard and the token-named moves let exactly one of several
// racing takers win, on an empty folder and on a stale lease alike. The clock reads the wall
// clock here, as guard files are judged by their file times.
TEST_F(LeaseFileTest, RacingTakersAdmitExactlyOne) {
  constexpr int kTakers = 6;
  const std::int64_t now = wall_clock_ms();
  auto clock = std::make_shared<ManualClock>(now);
  for (const bool stale_first : {false, true}) {
    for (int round = 0; round < 10; ++round) {
      fs::remove_all(leases_dir(root()));
      if (stale_first) write_lease(other_lease(now - 700000));
      std::vector<Uuid> devices(kTakers);
      for (Uuid& device : devices) device = Uuid::new_v4();
      std::vector<Result<LeaseAcquisition, IoError>> results(kTakers, make_unexpected(IoError{}));
      std::atomic<bool> go{false};
      std::vector<std::thread> threads;
      for (int i = 0; i < kTakers; ++i) {
        threads.emplace_back([&, i] {
          while (!go.load()) std::this_thread::yield();
          results[i] = lease_acquire(root(), "ml", "taker " + std::to_string(i), devices[i], clock);
        });
      }
      go = true;
      for (auto& thread : threads) thread.join();

      int winners = 0;
      for (const auto& result : results) {
        ASSERT_TRUE(result) << result.error().text();
        if (result->index() == 0) ++winners;
      }
      ASSERT_EQ(winners, 1);
      const LeaseRecord record = on_disk();
      for (int i = 0; i < kTakers; ++i) {
        if (results[i]->index() == 0) {
          EXPECT_EQ(std::get<0>(*results[i]).token, record.token);
        } else {
          EXPECT_EQ(std::get<1>(*results[i]), (LeaseHolder{record.device_name, record.device_id}));
        }
      }
      EXPECT_EQ(leases_folder(), std::vector<std::string>{"ml.json"});
    }
  }
}

// A takeover guard left by a taker that died mid-takeover blocks takeovers only until it ages out;
// a fresh one makes the taker wait for it rather than move the lease.
TEST_F(LeaseFileTest, ALeftoverTakeoverGuardIsClearedAndAFreshOneWaitedFor) {
  const std::int64_t now = wall_clock_ms();
  auto clock = std::make_shared<ManualClock>(now);
  const fs::path guard = leases_dir(root()) / "ml.json.takeover";

  write_lease(other_lease(now - 700000));
  ASSERT_TRUE(platform::write_file_synced(guard, "someone"));
  fs::last_write_time(guard, fs::last_write_time(guard) - std::chrono::minutes(10));
  taken(lease_acquire(root(), "ml", "this computer", self_, clock));
  EXPECT_EQ(leases_folder(), std::vector<std::string>{"ml.json"});

  fs::remove_all(leases_dir(root()));
  const LeaseRecord stale = other_lease(now - 700000);
  write_lease(stale);
  ASSERT_TRUE(platform::write_file_synced(guard, "someone"));
  std::optional<LeaseRecord> while_guarded;
  std::thread finisher([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    while_guarded = on_disk();
    fs::remove(guard);
  });
  taken(lease_acquire(root(), "ml", "this computer", self_, clock));
  finisher.join();
  EXPECT_EQ(while_guarded, stale);
  EXPECT_EQ(leases_folder(), std::vector<std::string>{"ml.json"});
}

}  // namespace
}  // namespace quillory
