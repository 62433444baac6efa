// Computers racing for the machine-learning lease, played by real processes: each child is this
// test program started again with its own HOME and XDG folders (so its own device identity),
// which runs one job against the shared library folder and reports over a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/library/ml_jobs.h"
#include "core/library/device_context.h"
#include "platform/files.h"
#include "tests/support/temp_dir.h"

// POSIX leaves this declaration to the program; Child copies the list, with changes, for execve.
extern char** environ;

namespace quillory {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The presence of this variable is what turns a run of the test program into a child.
constexpr const char* kRootVar = "QUILLORY_ML_LEASE_CHILD_ROOT";
constexpr const char* kNameVar = "QUILLORY_ML_LEASE_CHILD_NAME";
constexpr const char* kOffsetVar = "QUILLORY_ML_LEASE_CHILD_CLOCK_OFFSET_MS";
constexpr const char* kRenewVar = "QUILLORY_ML_LEASE_CHILD_RENEW_MS";
// The child's ends of its pipes.
constexpr int kStartFd = 100;    // closed by the parent to start every child at once
constexpr int kReportFd = 101;   // one line per step
constexpr int kControlFd = 102;  // 'c': report whether cancelled; 'r' or closed: release and end

// This computer's clock, set off by a fixed amount so a child can act as a computer whose
// renewals are long past.
class OffsetClock final : public Clock {
 public:
  explicit OffsetClock(std::int64_t offset) : offset_(offset) {}
  std::int64_t now() const override { return SystemClock().now() + offset_; }

 private:
  std::int64_t offset_;
};

// A write may take only part of the line, so the rest is offered again. An interrupted call is
// repeated and any other failure drops the line. The newline is what Child::line() waits for.
void child_report(std::string line) {
  line += '\n';
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t put = ::write(kReportFd, rest.data(), rest.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(put));
  }
}

// Blocks until the parent sends a byte. End of file or an error reads as 'r', so a child whose
// control pipe was closed gives its lease back and ends instead of waiting forever.
char child_command() {
  char command = 0;
  ssize_t got = 0;
  do {
    got = ::read(kControlFd, &command, 1);
  } while (got < 0 && errno == EINTR);
  return got == 1 ? command : 'r';
}

// The whole life of a child: load its identity, wait for the start, ask once for the lease, report
// the answer, then obey commands. The result becomes the exit status: 1 after an error line, 0
// both for a released job and for one that was kept out.
int child_run() {
  const fs::path root = std::getenv(kRootVar);
  const std::string name = std::getenv(kNameVar);
  auto data_dir = local_data_dir();
  // The comma expression sends the line first and then yields 1 as the return value.
  if (!data_dir) return child_report("error " + data_dir.error().message()), 1;
  // Done before waiting for the start, so the time it takes to create the identity file does not
  // decide the race.
  auto identity = device_identity_load_or_create(*data_dir, name);
  if (!identity) return child_report("error " + identity.error().message()), 1;
  MlLeaseOwner owner{root, *identity, std::make_shared<OffsetClock>(std::atoll(std::getenv(kOffsetVar)))};
  auto jobs = std::make_shared<MlJobs>(std::chrono::milliseconds(std::atoll(std::getenv(kRenewVar))));
  CancelFlag cancel = cancel_flag_new();

  char ignored = 0;
  // The start pipe carries no bytes: read returns 0 once the write end is closed, or at once if it
  // already was. An interrupted read is repeated.
  while (::read(kStartFd, &ignored, 1) != 0 && errno == EINTR) {
  }
  auto outcome = block_on(ml_lease_acquire(jobs, owner, cancel));
  if (!outcome) return child_report("error " + outcome.error().text()), 1;
  if (!*outcome) return child_report("error " + outcome->error().message()), 1;
  if (const auto* holder = std::get_if<LeaseHolder>(&**outcome)) {
    child_report("elsewhere " + holder->device_id.to_string() + " " + holder->device_name);
    // Nothing was taken, so there is nothing to release; the child just stays until the parent
    // sends a byte or closes the pipe.
    child_command();
    return 0;
  }
  child_report("admitted " + identity->id.to_string());
  MlJobGuard guard = std::get<MlJobGuard>(std::move(**outcome));
  // Each 'c' waits up to 10 s for the cancel flag and is answered with one line, well within the
  // 20 s that Child::line() allows. Another byte, or the end of the pipe, leaves the loop.
  while (child_command() == 'c') {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!cancel->load() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    child_report(cancel->load() ? "cancelled" : "running");
  }
  if (!block_on(ml_lease_release(std::move(guard)))) return child_report("error release"), 1;
  child_report("released");
  return 0;
}

// In a child the environment runs its part before any test and ends the process.
class ChildRole final : public ::testing::Environment {
 public:
  void SetUp() override {
    // _Exit ends the process here, before the selected test starts and without running exit
    // handlers.
    if (std::getenv(kRootVar) != nullptr) std::_Exit(child_run());
  }
};
// Registered while static objects are initialised, hence before the tests run. googletest takes
// ownership of the pointer.
[[maybe_unused]] ::testing::Environment* const kChildRole =
    ::testing::AddGlobalTestEnvironment(new ChildRole);

// What sets one child apart from another. At the default of 180000 ms between renewals a child
// does not renew within these short tests; those about renewals pass 100.
struct Computer {
  std::string name;
  std::int64_t clock_offset_ms = 0;
  int renew_ms = 180'000;
};

// Owns one child process and the parent's ends of its two pipes. The destructor closes the control
// pipe before it waits, as that is what makes a child waiting for a command release and end.
// Copies are ruled out, since two objects would close the same descriptors and wait for the same
// process.
class Child {
 public:
  Child(const fs::path& root, const fs::path& home, const Computer& computer, int start_fd) {
    int report[2];
    int control[2];
    // Close-on-exec keeps these ends out of children started later. One that held a copy of the
    // control pipe's write end would prevent the end of file that close_control() relies on.
    if (::pipe2(report, O_CLOEXEC) != 0 || ::pipe2(control, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);

    std::vector<std::string> env;
    // Inherited values of the variables set below are left out; otherwise a name would occur twice
    // and the parent's value could be the one found.
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view text = *entry;
      if (text.starts_with("HOME=") || text.starts_with("XDG_") || text.starts_with("QUILLORY_ML_LEASE_"))
        continue;
      env.emplace_back(text);
    }
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_DATA_HOME=" + (home / "data").string());
    env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    env.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
    env.push_back(std::string(kRootVar) + "=" + root.string());
    env.push_back(std::string(kNameVar) + "=" + computer.name);
    env.push_back(std::string(kOffsetVar) + "=" + std::to_string(computer.clock_offset_ms));
    env.push_back(std::string(kRenewVar) + "=" + std::to_string(computer.renew_ms));
    std::vector<char*> envp;
    // These pointers refer to the strings inside env, so env must not grow from here on, as that
    // could move them.
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);

    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Selects the test that is running now, so the child has just this one to run, though
    // ChildRole ends the process before its body starts.
    std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::vector<char*> argv{const_cast<char*>(exe.c_str()), filter.data(), nullptr};

    // The arguments and environment are built before the fork because the child of a process with
    // several threads may call only async-signal-safe functions until exec, such as dup2, execve
    // and _exit. dup2 also clears close-on-exec on the new numbers, so 100 to 102 survive the
    // exec.
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(start_fd, kStartFd);
      ::dup2(report[1], kReportFd);
      ::dup2(control[0], kControlFd);
      ::dup2(quiet, STDOUT_FILENO);
      ::execve(exe.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(quiet);
    ::close(report[1]);
    ::close(control[0]);
    // The parent has closed its copy of the write end, so reading here gives end of file once the
    // child is gone.
    report_fd_ = report[0];
    control_fd_ = control[1];
    home_ = home;
  }
  ~Child() {
    close_control();
    if (report_fd_ >= 0) ::close(report_fd_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The child's next line, or "timeout" after 20 s, or "eof".
  std::string line() {
    std::string text;
    for (;;) {
      pollfd ready{report_fd_, POLLIN, 0};
      // The 20 s apply to each byte, as poll runs again before every read. A line cut short by the
      // timeout is dropped, while one cut short by end of file is returned as it is.
      if (::poll(&ready, 1, 20'000) <= 0) return "timeout";
      // Reading byte by byte leaves the following line in the pipe for the next call.
      char c = 0;
      if (::read(report_fd_, &c, 1) != 1) return text.empty() ? "eof" : text;
      if (c == '\n') return text;
      text += c;
    }
  }
  void send(char command) { ASSERT_EQ(::write(control_fd_, &command, 1), 1); }
  void close_control() {
    if (control_fd_ >= 0) ::close(control_fd_);
    control_fd_ = -1;
  }
  // The exit status once the child has ended.
  int finish() {
    // Lets a child that is still waiting for a command end; the wait below would otherwise block.
    close_control();
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Marks the child as collected, so the destructor does not wait for it a second time.
    pid_ = -1;
    // A child ended by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Reads what the child stored in its own data folder, so it is meaningful only after the child's
  // first line. An unreadable file gives a default identity.
  DeviceIdentity identity() const {
    auto text = platform::read_file(home_ / "data/quillory/device.json");
    if (!text) return {};
    return device_identity_from_text(*text).value_or(DeviceIdentity{});
  }

 private:
  pid_t pid_ = -1;
  int report_fd_ = -1;
  int control_fd_ = -1;
  fs::path home_;
};

// A gate made of a pipe: children block reading one end, and closing the write end in go() frees
// them together. Children started after go() do not wait at all. The descriptor is set to -1 once
// closed, so the destructor may call go() again.
class StartSignal {
 public:
  StartSignal() {
    if (::pipe2(fds_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  }
  ~StartSignal() {
    go();
    if (fds_[0] >= 0) ::close(fds_[0]);
  }
  int read_end() const { return fds_[0]; }
  void go() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2];
};

class MlLeaseProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(root() / ".quillory"); }
  fs::path root() const { return tmp_.path() / "lib"; }
  fs::path home(std::string_view name) const { return tmp_.path() / "homes" / name; }
  std::optional<LeaseRecord> on_disk() const {
    auto bytes = platform::read_file(lease_file_path(root(), "ml"));
    if (!bytes) return std::nullopt;
    return lease_record_decode(*bytes);
  }

  testing::TempDir tmp_;
};

TEST_F(MlLeaseProcessTest, TwoComputersRacingAdmitOneAndTheOtherSeesItsName) {
  // Later rounds reuse the homes and the library, so the identities are loaded again and each
  // round depends on the previous one having removed its lease.
  for (int round = 0; round < 3; ++round) {
    StartSignal start;
    Child alpha(root(), home("alpha"), {"Alpha"}, start.read_end());
    Child beta(root(), home("beta"), {"Beta"}, start.read_end());
    start.go();
    const std::string alpha_says = alpha.line();
    const std::string beta_says = beta.line();
    const DeviceIdentity alpha_id = alpha.identity();
    const DeviceIdentity beta_id = beta.identity();
    ASSERT_NE(alpha_id.id, beta_id.id);

    // Either child may win, so the winner is worked out from the answers. If neither was admitted,
    // beta is taken for the winner and the first check below fails; if both were, the check on the
    // loser does.
    const bool alpha_won = alpha_says.starts_with("admitted ");
    Child& winner = alpha_won ? alpha : beta;
    const DeviceIdentity& winner_id = alpha_won ? alpha_id : beta_id;
    const std::string& winner_says = alpha_won ? alpha_says : beta_says;
    const std::string& loser_says = alpha_won ? beta_says : alpha_says;
    EXPECT_EQ(winner_says, "admitted " + winner_id.id.to_string()) << alpha_says << " / " << beta_says;
    EXPECT_EQ(loser_says, "elsewhere " + winner_id.id.to_string() + " " + winner_id.name);
    const auto record = on_disk();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->device_id, winner_id.id);
    EXPECT_EQ(record->device_name, winner_id.name);

    winner.send('r');
    EXPECT_EQ(winner.line(), "released");
    EXPECT_FALSE(fs::exists(lease_file_path(root(), "ml")));
    EXPECT_EQ(alpha.finish(), 0);
    EXPECT_EQ(beta.finish(), 0);
  }
}

TEST_F(MlLeaseProcessTest, AnExpiredLeaseIsTakenOverAndItsHolderCancelledAtItsNextRenewal) {
  StartSignal start;
  // No race is wanted here, so the gate is open before the first child starts.
  start.go();
  // Its clock runs 11 minutes behind, so by everyone else's clock its renewals are long past.
  Child old(root(), home("old"), {"Old", -11 * 60'000, 100}, start.read_end());
  const std::string old_says = old.line();
  ASSERT_EQ(old_says, "admitted " + old.identity().id.to_string());
  // The old child writes its heartbeats 660000 ms behind this one's clock. That is more than the
  // 600000 ms a lease lives, so even a renewal written just now looks expired.
  Child fresh(root(), home("fresh"), {"Fresh"}, start.read_end());
  const std::string fresh_says = fresh.line();
  ASSERT_EQ(fresh_says, "admitted " + fresh.identity().id.to_string());
  const auto taken = on_disk();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->device_id, fresh.identity().id);

  // The old child renews every 100 ms, so it should meet the new record long before the 10 s of
  // 'c' are over.
  old.send('c');
  EXPECT_EQ(old.line(), "cancelled");
  old.send('r');
  EXPECT_EQ(old.line(), "released");
  // The loser's release must leave the file to its new holder.
  EXPECT_EQ(on_disk(), taken);

  fresh.send('r');
  EXPECT_EQ(fresh.line(), "released");
  EXPECT_FALSE(fs::exists(lease_file_path(root(), "ml")));
  EXPECT_EQ(old.finish(), 0);
  EXPECT_EQ(fresh.finish(), 0);
}

TEST_F(MlLeaseProcessTest, RenewalsKeepALeaseLivePastItsFirstTimeToLive) {
  StartSignal start;
  start.go();
  // Without renewals this lease would expire 2 s after its take by the other computer's clock.
  Child holder(root(), home("holder"), {"Holder", -(600'000 - 2'000), 100}, start.read_end());
  const std::string holder_says = holder.line();
  ASSERT_EQ(holder_says, "admitted " + holder.identity().id.to_string());
  // Goes past the 2 s that were left: with an offset of -598000 ms, the first heartbeat would now
  // look 601000 ms old to the other computer.
  std::this_thread::sleep_for(3s);
  Child other(root(), home("other"), {"Other"}, start.read_end());
  EXPECT_EQ(other.line(), "elsewhere " + holder.identity().id.to_string() + " Holder");
  const auto record = on_disk();
  ASSERT_TRUE(record);
  // Both times come from the holder's own clock, so its offset cancels out and the difference
  // shows that renewals really moved the heartbeat on.
  EXPECT_GT(record->heartbeat_ms, record->acquired_ms + 2'000);

  holder.send('r');
  EXPECT_EQ(holder.line(), "released");
  EXPECT_EQ(holder.finish(), 0);
  EXPECT_EQ(other.finish(), 0);
}

}  // namespace
}  // namespace quillory
