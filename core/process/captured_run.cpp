#include "core/process/captured_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/owned_fd.h"

namespace quillory {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kWatchdogPoll{100};
// How long past the deadline the caller waits for a child the watchdog has killed: a killed
// process ends at once unless it is stuck in the kernel (a dead network mount).
constexpr std::chrono::milliseconds kKilledExitGrace{2000};

enum class WatchOutcome { Untouched, DeadlinePassed, Stalled, Cancelled };

// How often a child's I/O counters are read for the idle limit.
constexpr std::chrono::milliseconds kIdlePoll{1000};

// Bytes the process has read and written so far (rchar and wchar of /proc/<pid>/io); none when
// the system does not say.
std::optional<std::uint64_t> io_bytes(pid_t pid) {
  std::string text(512, '\0');
  platform::OwnedFd fd(platform::open_retrying(("/proc/" + std::to_string(pid) + "/io").c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.is_open()) return std::nullopt;
  const ssize_t got = ::read(fd.get(), text.data(), text.size());
  if (got <= 0) return std::nullopt;
  text.resize(static_cast<std::size_t>(got));
  std::uint64_t total = 0;
  bool found = false;
  for (const std::string_view key : {"rchar: ", "wchar: "}) {
    const std::size_t at = text.find(key);
    if (at == std::string::npos) continue;
    total += std::strtoull(text.c_str() + at + key.size(), nullptr, 10);
    found = true;
  }
  if (!found) return std::nullopt;
  return total;
}

// Whether the child has stood still for the idle limit, read once per kIdlePoll.
class IdleWatch {
 public:
  IdleWatch(pid_t pid, std::optional<std::chrono::milliseconds> idle) : pid_(pid), idle_(idle) {}

  bool stalled(Clock::time_point now) {
    if (!idle_ || now - last_read_ < kIdlePoll) return false;
    last_read_ = now;
    const std::optional<std::uint64_t> bytes = io_bytes(pid_);
    // Counters that cannot be read never stall a child.
    if (!bytes || *bytes != seen_) {
      seen_ = bytes.value_or(kUnread);
      last_change_ = now;
      return false;
    }
    return now - last_change_ >= *idle_;
  }

 private:
  pid_t pid_;
  std::optional<std::chrono::milliseconds> idle_;
  Clock::time_point last_read_{};
  Clock::time_point last_change_ = Clock::now();
  static constexpr std::uint64_t kUnread = UINT64_MAX;
  std::uint64_t seen_ = kUnread;
};

std::string system_text(int err) { return std::generic_category().message(err); }

// Shared by the caller and the watchdog. The pidfd stays open until both have let go, so a
// signal sent through it after the child was reaped fails instead of reaching a new process.
struct Watched {
  std::shared_ptr<Child> child;
  std::atomic<bool> done{false};
  std::atomic<WatchOutcome> outcome{WatchOutcome::Untouched};
};

void watchdog(const std::shared_ptr<Watched>& watched, const RunCancelFlag& cancel, Clock::time_point deadline,
              std::optional<std::chrono::milliseconds> idle) {
  IdleWatch idle_watch(watched->child->pid, idle);
  for (;;) {
    if (watched->done.load(std::memory_order_acquire)) return;
    WatchOutcome outcome = WatchOutcome::Untouched;
    const Clock::time_point now = Clock::now();
    if (cancel && cancel->load(std::memory_order_acquire)) {
      outcome = WatchOutcome::Cancelled;
    } else if (now >= deadline) {
      outcome = WatchOutcome::DeadlinePassed;
    } else if (idle_watch.stalled(now)) {
      outcome = WatchOutcome::Stalled;
    } else {
      std::this_thread::sleep_for(kWatchdogPoll);
      continue;
    }
    WatchOutcome untouched = WatchOutcome::Untouched;
    watched->outcome.compare_exchange_strong(untouched, outcome, std::memory_order_acq_rel);
    watched->child->kill();
    return;
  }
}

// What is kept of one output stream: its first `head` bytes and, past them, its last `tail`.
class BoundedCapture {
 public:
  BoundedCapture(std::size_t head, std::size_t tail) : head_limit_(head), tail_limit_(tail) {}

  void append(const char* data, std::size_t size) {
    const std::size_t into_head = std::min(size, head_limit_ - head_.size());
    head_.append(data, into_head);
    if (into_head == size || tail_limit_ == 0) return;
    tail_.append(data + into_head, size - into_head);
    if (tail_.size() > 2 * tail_limit_) tail_.erase(0, tail_.size() - tail_limit_);
  }

  std::string take() && {
    if (tail_.size() > tail_limit_) tail_.erase(0, tail_.size() - tail_limit_);
    return std::move(head_) + tail_;
  }

 private:
  std::size_t head_limit_;
  std::size_t tail_limit_;
  std::string head_;
  std::string tail_;
};

// Reads both streams until each has ended or `give_up` has passed: a grandchild that keeps a
// pipe open cannot hold the run past its deadline.
void read_streams(int stdout_fd, int stderr_fd, BoundedCapture& out, BoundedCapture& err, Clock::time_point give_up) {
  std::array<pollfd, 2> entries{pollfd{stdout_fd, POLLIN, 0}, pollfd{stderr_fd, POLLIN, 0}};
  std::array<BoundedCapture*, 2> sinks{&out, &err};
  char buffer[65536];
  for (;;) {
    if (entries[0].fd < 0 && entries[1].fd < 0) return;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now());
    if (left.count() <= 0) return;
    const int ready = ::poll(entries.data(), entries.size(), static_cast<int>(std::min<std::int64_t>(left.count(), INT32_MAX)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].fd < 0 || entries[i].revents == 0) continue;
      const ssize_t n = ::read(entries[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        entries[i].fd = -1;  // the end of the stream, or a read error that ends it
      }
    }
  }
}

std::uint32_t exit_code_of(int status, WatchOutcome outcome) {
  if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    if (outcome != WatchOutcome::Untouched && WTERMSIG(status) == SIGKILL) return 1;
    return 128u + static_cast<std::uint32_t>(WTERMSIG(status));
  }
  return 1;
}

}  // namespace

Result<CapturedOutput, RunError> subprocess_run_captured(const ChildCommand& command, std::string_view name,
                                                         const RunCancelFlag& cancel,
                                                         std::chrono::milliseconds limit,
                                                         std::optional<std::chrono::milliseconds> idle) {
  const Clock::time_point deadline = Clock::now() + limit;
  const Clock::time_point give_up = deadline + kKilledExitGrace;
  const std::string program = child_program_name(command);
  const std::string shown(name);

  Result<std::shared_ptr<Child>, int> spawned = child_spawn(command, ChildOutput::Captured);
  if (!spawned) {
    return make_unexpected(RunError{RunError::Kind::Failed,
                                    "spawning " + program + " for " + shown + " failed: " + system_text(spawned.error())});
  }
  auto watched = std::make_shared<Watched>();
  watched->child = *spawned;
  try {
    std::thread(watchdog, watched, cancel, deadline, idle).detach();
  } catch (const std::system_error& error) {
    // Without its watchdog the run cannot be bounded: stop the child before reporting.
    watched->child->kill();
    (void)child_wait(watched->child, give_up);
    return make_unexpected(
        RunError{RunError::Kind::Failed, "spawning " + program + " for " + shown + " failed: " + error.what()});
  }

  BoundedCapture out(kCapturedStdoutLimit, 0);
  BoundedCapture err(kCapturedStderrHead, kCapturedStderrTail);
  read_streams(watched->child->stdout_fd.get(), watched->child->stderr_fd.get(), out, err, give_up);

  Result<int, int> status = child_wait(watched->child, give_up);
  if (!status && status.error() == ETIMEDOUT) watched->child->kill();
  watched->done.store(true, std::memory_order_release);
  if (!status) {
    return make_unexpected(RunError{RunError::Kind::Failed,
                                    "waiting for " + program + " on " + shown + " failed: " + system_text(status.error())});
  }
  const WatchOutcome outcome = watched->outcome.load(std::memory_order_acquire);
  if (outcome == WatchOutcome::Cancelled) return make_unexpected(RunError{RunError::Kind::Cancelled, {}});
  return CapturedOutput{std::move(out).take(), std::move(err).take(), exit_code_of(*status, outcome),
                        outcome == WatchOutcome::Stalled, outcome == WatchOutcome::DeadlinePassed};
}

}  // namespace quillory
