/*
 * Puts jobs through one in-process registry, MlJobs, that holds a single lease file in the library
 * folder on behalf of the running jobs. The fixture supplies a temporary library, a clock moved by
 * hand and helpers that block on the asynchronous calls; tests then compare the file on disk with
 * the registry's state. Another computer is played by calling lease_acquire directly with a second
 * device id. Renewals run in the background, so tests that need them set a 20 ms interval and poll
 * for the effect. A lease file goes away once the last guard is released or dropped.
 */
#include "core/library/ml_jobs.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <fstream>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

#include "platform/files.h"
#include "tests/core/library/log_recorder.h"
#include "tests/core/library/test_clocks.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::LogRecorder;
using testing::ManualClock;

// Fixed starting time of the manual clock, so that expected heartbeats can be written as exact
// sums such as kNow + 5000.
constexpr std::int64_t kNow = 1'800'000'000'000;

// Polls for up to 10 s; the condition is expected to come true long before.
bool eventually(const std::function<bool()>& condition) {
  // Real time is measured here, as the manual clock stands still unless a test advances it.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Gives each test a fresh library folder and one device id, self_, for its jobs. clock_ is shared
// with the owner handed to the code, so advancing it changes the time that the next renewal
// writes.
class MlJobsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root() / ".quillory");
    // The recorder is one instance for the whole process; lines left by an earlier test would
    // upset the counts checked here.
    LogRecorder::instance().clear();
  }

  fs::path root() const { return tmp_.path() / "lib"; }
  fs::path lease_path() const { return lease_file_path(root(), "ml"); }
  MlLeaseOwner owner() const { return MlLeaseOwner{root(), {self_, "This computer"}, clock_}; }

  // Runs the acquire to its end on this thread. The outer result says whether the task ran
  // through, the inner one whether the lease could be asked for; a failed task is folded into an
  // Io error, so callers check a single result.
  Result<MlAdmission, LibraryError> ask(const std::shared_ptr<MlJobs>& jobs, CancelFlag cancel) {
    auto outcome = block_on(ml_lease_acquire(jobs, owner(), std::move(cancel)));
    if (!outcome) return make_unexpected(LibraryError::io(root(), IoError{}));
    return std::move(*outcome);
  }

  // Insists on admission: index 0 of the variant is the guard, index 1 the holder that keeps the
  // job out. It throws because ASSERT macros need a function returning void; googletest reports
  // the exception as a failure of the test.
  MlJobGuard admitted(const std::shared_ptr<MlJobs>& jobs, CancelFlag cancel) {
    auto admission = ask(jobs, std::move(cancel));
    if (!admission) throw std::runtime_error(admission.error().message());
    if (admission->index() != 0) throw std::runtime_error("not admitted");
    return std::get<0>(std::move(*admission));
  }

  // The assertion ends only this helper, so the calling test goes on after a failed release.
  void release(MlJobGuard guard) { ASSERT_TRUE(block_on(ml_lease_release(std::move(guard)))); }

  std::optional<LeaseRecord> on_disk() const {
    auto bytes = platform::read_file(lease_path());
    if (!bytes) return std::nullopt;
    return lease_record_decode(*bytes);
  }

  bool registry_empty(const std::shared_ptr<MlJobs>& jobs) {
    // The lease is read under the registry's lock, so a take or release in progress is not seen
    // half done. The registry is a parameter rather than a capture because parameters are copied
    // into the coroutine's frame, while captures stay in the lambda object.
    auto empty = block_on([](std::shared_ptr<MlJobs> registry) -> asio::awaitable<bool> {
      AsyncMutexGuard guard = co_await registry->lock.lock();
      co_return !registry->lease.has_value();
    }(jobs));
    return empty && *empty;
  }

  // Another computer, whose clock is past our lease's expiry, takes the lease over. It has a
  // clock of its own: with ours moved instead, our next renewal would make the lease live again.
  void take_over_as_other() {
    // A heartbeat keeps the lease live for 600000 ms, so a clock 600001 ms ahead sees it as just
    // expired.
    auto their_clock = std::make_shared<ManualClock>(clock_->now() + 600001);
    auto theirs = lease_acquire(root(), "ml", "Other", other_, their_clock);
    ASSERT_TRUE(theirs);
    ASSERT_EQ(theirs->index(), 0u);
  }

  static void exchange(const fs::path& a, const fs::path& b) {
    // RENAME_EXCHANGE swaps the two names atomically and needs both of them to exist on the same
    // filesystem.
    ASSERT_EQ(::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE), 0) << std::strerror(errno);
  }

  testing::TempDir tmp_;
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>(kNow);
  Uuid self_ = Uuid::new_v4();
  Uuid other_ = Uuid::new_v4();
};

TEST_F(MlJobsTest, JobsStartedTogetherShareOneLeaseUntilTheLastEnds) {
  auto jobs = std::make_shared<MlJobs>();
  MlJobGuard faces = admitted(jobs, cancel_flag_new());
  const auto first_file = on_disk();
  ASSERT_TRUE(first_file);
  // With the clock moved on, a second take would write other times, so an unchanged record shows
  // that the file was left alone.
  clock_->advance(1000);
  MlJobGuard text = admitted(jobs, cancel_flag_new());
  // Sequence numbers count the jobs of one lease from 0, while the token belongs to the lease and
  // is the same for both guards.
  EXPECT_EQ(faces.sequence(), 0u);
  EXPECT_EQ(text.sequence(), 1u);
  EXPECT_EQ(faces.token(), text.token());
  // Joining touches no file.
  EXPECT_EQ(on_disk(), first_file);

  release(std::move(faces));
  EXPECT_EQ(on_disk(), first_file);
  release(std::move(text));
  EXPECT_FALSE(fs::exists(lease_path()));
  EXPECT_TRUE(registry_empty(jobs));

  // The next job takes the file afresh.
  MlJobGuard next = admitted(jobs, cancel_flag_new());
  EXPECT_NE(next.token(), first_file->token);
  EXPECT_EQ(next.sequence(), 0u);
  release(std::move(next));
}

TEST_F(MlJobsTest, AnotherComputersLiveLeaseKeepsTheJobOut) {
  // Both sides read the same unmoved clock, so this lease has age 0 and cannot be taken over.
  auto theirs = lease_acquire(root(), "ml", "Other", other_, clock_);
  ASSERT_TRUE(theirs);
  const auto before = on_disk();
  auto jobs = std::make_shared<MlJobs>();
  auto admission = ask(jobs, cancel_flag_new());
  ASSERT_TRUE(admission);
  ASSERT_EQ(admission->index(), 1u);
  EXPECT_EQ(std::get<1>(*admission), (LeaseHolder{"Other", other_}));
  // A refused job must leave no lease in the registry, or a later job could join one that this
  // computer does not hold.
  EXPECT_TRUE(registry_empty(jobs));
  EXPECT_EQ(on_disk(), before);

  auto holder = block_on(ml_lease_holder(owner()));
  ASSERT_TRUE(holder && *holder);
  EXPECT_EQ(**holder, (LeaseHolder{"Other", other_}));
}

TEST_F(MlJobsTest, ATakeThatFailsIsTheLibraryRootsIoError) {
  fs::remove_all(root() / ".quillory");
  auto jobs = std::make_shared<MlJobs>();
  // Called directly, as ask() would turn a failed task into an Io error too and hide which of the
  // two had happened.
  auto outcome = block_on(ml_lease_acquire(jobs, owner(), cancel_flag_new()));
  ASSERT_TRUE(outcome);
  ASSERT_FALSE(*outcome);
  EXPECT_EQ(outcome->error().kind, LibraryErrorKind::Io);
  EXPECT_EQ(outcome->error().path, root());
  EXPECT_TRUE(outcome->error().is_not_found());
  EXPECT_TRUE(registry_empty(jobs));
}

TEST_F(MlJobsTest, ALeaseTakenOverCancelsTheJobsAtTheNextRenewal) {
  // The 20 ms pass in real time and set how often renewals run; the manual clock only supplies the
  // times they write.
  auto jobs = std::make_shared<MlJobs>(20ms);
  CancelFlag scan = cancel_flag_new();
  MlJobGuard guard = admitted(jobs, scan);
  take_over_as_other();
  const auto theirs = on_disk();

  ASSERT_TRUE(eventually([&] { return scan->load(); }));
  // stopped() is set when ml_jobs_stop cancels a job. Losing the lease sets the cancel flag alone.
  EXPECT_FALSE(guard.stopped());
  // The flag can be seen before the message is recorded, so the message is polled for as well.
  EXPECT_TRUE(eventually([] {
    return LogRecorder::instance()
               .with_message("ml lease: lost to another device, cancelling the running jobs")
               .size() == 1;
  }));
  EXPECT_TRUE(registry_empty(jobs));
  // Releasing a guard whose lease is already lost still succeeds, but must not delete the file,
  // which now belongs to the other computer.
  release(std::move(guard));
  EXPECT_EQ(on_disk(), theirs);
}

TEST_F(MlJobsTest, RenewalsKeepTheLeaseLiveAndAFailedOneIsTriedAgain) {
  auto jobs = std::make_shared<MlJobs>(20ms);
  CancelFlag scan = cancel_flag_new();
  MlJobGuard guard = admitted(jobs, scan);
  clock_->advance(5000);
  // A renewal replaces the heartbeat with the clock's reading, kNow + 5000, and leaves acquired_ms
  // at the time of the take.
  ASSERT_TRUE(eventually([&] { return on_disk() && on_disk()->heartbeat_ms == kNow + 5000; }));
  EXPECT_EQ(on_disk()->acquired_ms, static_cast<std::uint64_t>(kNow));

  // The share stops serving the lease's folder: reading fails. The names are swapped in one
  // step, as a renewal that found the lease missing for a moment would rightly take it for lost
  // (a folder in the lease's own place is a broken lease, which is lost too).
  const fs::path aside = root() / ".quillory" / "leases.kept";
  std::ofstream(aside) << "not a folder";
  // The folder's name now leads to a plain file, so opening the lease below it fails as "not a
  // directory" rather than as a missing file.
  exchange(aside, lease_path().parent_path());
  ASSERT_TRUE(eventually(
      [] { return !LogRecorder::instance().with_message("ml lease: the heartbeat failed").empty(); }));
  EXPECT_FALSE(LogRecorder::instance().with_message("ml lease: the heartbeat failed")[0].error.empty());
  // A failed heartbeat does not prove that the lease is lost, so the job keeps running.
  EXPECT_FALSE(scan->load());

  // The second swap puts the folder back with its lease; aside is the plain file again and can be
  // removed.
  exchange(aside, lease_path().parent_path());
  fs::remove(aside);
  clock_->advance(5000);
  ASSERT_TRUE(eventually([&] { return on_disk() && on_disk()->heartbeat_ms == kNow + 10000; }));
  EXPECT_FALSE(scan->load());
  release(std::move(guard));
  EXPECT_FALSE(fs::exists(lease_path()));
}

TEST_F(MlJobsTest, AFolderThatStopsAnsweringStopsTheJobsNotYetCancelled) {
  auto jobs = std::make_shared<MlJobs>();
  CancelFlag running = cancel_flag_new();
  CancelFlag cancelled = cancel_flag_new();
  MlJobGuard first = admitted(jobs, running);
  MlJobGuard second = admitted(jobs, cancelled);
  // Cancelled before the stop, which is why stopped() stays false for this job while the first one
  // reports true.
  cancelled->store(true);

  {
    // A take in progress holds the registry lock: trying gives up at once.
    auto held = jobs->lock.try_lock();
    ASSERT_TRUE(held);
    EXPECT_FALSE(ml_jobs_try_stop(*jobs));
    EXPECT_FALSE(running->load());
  }
  ASSERT_TRUE(block_on(ml_jobs_stop(jobs)));
  EXPECT_TRUE(running->load());
  EXPECT_TRUE(first.stopped());
  EXPECT_FALSE(second.stopped());
  // The lease itself stays until the jobs end.
  EXPECT_TRUE(fs::exists(lease_path()));
  release(std::move(first));
  release(std::move(second));
  EXPECT_FALSE(fs::exists(lease_path()));
}

TEST_F(MlJobsTest, AGuardDroppedWithoutReleaseStillEndsTheLease) {
  auto jobs = std::make_shared<MlJobs>();
  { MlJobGuard dropped = admitted(jobs, cancel_flag_new()); }
  // The file may go only after the destructor has returned, so its absence is polled for.
  EXPECT_TRUE(eventually([&] { return !fs::exists(lease_path()); }));
  EXPECT_TRUE(registry_empty(jobs));
}

// A clock whose next reading, once armed, waits until the test lets it go: a renewal reads the
// time after it has read its own lease and before it writes the renewal file.
class PausingClock final : public Clock {
 public:
  // Holds up just the first reading after arm(): armed_ is cleared before the wait, so later
  // readings pass straight through. The wait gives up the mutex, which lets wait_paused() see
  // paused_ and resume() clear it.
  std::int64_t now() const override {
    std::unique_lock lock(mutex_);
    if (armed_) {
      armed_ = false;
      paused_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return !paused_; });
    }
    return kNow;
  }
  void arm() {
    std::lock_guard lock(mutex_);
    armed_ = true;
  }
  // Returns false if no reading arrives within 10 s. The pause lasts until resume(), so a call
  // made after it began succeeds too.
  bool wait_paused() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [this] { return paused_; });
  }
  void resume() {
    std::lock_guard lock(mutex_);
    paused_ = false;
    changed_.notify_all();
  }

 private:
  // Mutable because now() is const in Clock and still has to change the pause state.
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  mutable bool armed_ = false;
  mutable bool paused_ = false;
};

TEST_F(MlJobsTest, AReleaseWaitsForARenewalAlreadyRunningSoTheFileStaysDeleted) {
  auto clock = std::make_shared<PausingClock>();
  auto jobs = std::make_shared<MlJobs>(20ms);
  auto outcome = block_on(
      ml_lease_acquire(jobs, MlLeaseOwner{root(), {self_, "This computer"}, clock}, cancel_flag_new()));
  ASSERT_TRUE(outcome && *outcome && (*outcome)->index() == 0);
  MlJobGuard guard = std::get<0>(std::move(**outcome));

  // Armed only after the admission; otherwise the take's own reading would pause and block_on
  // would never return.
  clock->arm();
  ASSERT_TRUE(clock->wait_paused());
  // Spawned rather than blocked on, as the release cannot finish until this same thread resumes
  // the clock.
  Task<void> releasing = spawn(ml_lease_release(std::move(guard)));
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(releasing.is_finished());
  EXPECT_TRUE(fs::exists(lease_path()));

  clock->resume();
  ASSERT_TRUE(releasing.wait());
  EXPECT_FALSE(fs::exists(lease_path()));
  // Spans several 20 ms intervals, in which a renewal still running would write the file again.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(fs::exists(lease_path()));
  EXPECT_TRUE(registry_empty(jobs));
}

}  // namespace
}  // namespace quillory
