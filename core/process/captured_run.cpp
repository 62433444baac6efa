#include "core/process/captured_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/owned_fd.h"

extern char** environ;

namespace quillory {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kWatchdogPoll{100};
// How long past the deadline the caller waits for a child the watchdog has killed: a killed
// process ends at once unless it is stuck in the kernel (a dead network mount).
constexpr std::chrono::milliseconds kKilledExitGrace{2000};

enum class WatchOutcome { Untouched, DeadlinePassed, Cancelled };

std::string system_text(int err) { return std::generic_category().message(err); }

using platform::OwnedFd;

struct Pipe {
  OwnedFd read_end;
  OwnedFd write_end;
};

Result<Pipe, int> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return make_unexpected(errno);
  return Pipe{OwnedFd(fds[0]), OwnedFd(fds[1])};
}

// Shared by the caller and the watchdog. The pidfd stays open until both have let go, so a
// signal sent through it after the child was reaped fails instead of reaching a new process.
struct ChildState {
  pid_t pid = -1;
  OwnedFd pidfd;
  std::atomic<bool> done{false};
  std::atomic<WatchOutcome> outcome{WatchOutcome::Untouched};

  void kill() const {
    // Fails with ESRCH once the child has been reaped; that is the point of the pidfd.
    ::syscall(SYS_pidfd_send_signal, pidfd.get(), SIGKILL, nullptr, 0);
  }
};

void watchdog(const std::shared_ptr<ChildState>& child, const RunCancelFlag& cancel, Clock::time_point deadline) {
  for (;;) {
    if (child->done.load(std::memory_order_acquire)) return;
    const Clock::time_point now = Clock::now();
    WatchOutcome outcome = WatchOutcome::Untouched;
    if (cancel && cancel->load(std::memory_order_acquire)) {
      outcome = WatchOutcome::Cancelled;
    } else if (now < deadline) {
      std::this_thread::sleep_for(kWatchdogPoll);
      continue;
    } else {
      outcome = WatchOutcome::DeadlinePassed;
    }
    WatchOutcome untouched = WatchOutcome::Untouched;
    child->outcome.compare_exchange_strong(untouched, outcome, std::memory_order_acq_rel);
    child->kill();
    return;
  }
}

// Everything up to the end of the stream; a read error ends it with what was read before.
std::string read_to_end(int fd) {
  std::string out;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return out;
    }
  }
}

struct SpawnedChild {
  pid_t pid;
  OwnedFd pidfd;
  OwnedFd stdout_fd;
  OwnedFd stderr_fd;
};

Result<SpawnedChild, int> spawn_child(const ChildCommand& command) {
  Result<Pipe, int> out = make_pipe();
  if (!out) return make_unexpected(out.error());
  Result<Pipe, int> err = make_pipe();
  if (!err) return make_unexpected(err.error());

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out->write_end.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err->write_end.get(), STDERR_FILENO);

  // The child starts with no blocked signals and the default SIGPIPE, whatever the calling
  // thread had.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::string program = command.program.string();
  std::vector<char*> argv;
  argv.reserve(command.args.size() + 2);
  argv.push_back(program.data());
  std::vector<std::string> args = command.args;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) return make_unexpected(rc);

  // The child is not reaped yet, so its pid cannot have been taken by another process.
  const long pidfd = ::syscall(SYS_pidfd_open, pid, 0);
  if (pidfd < 0) {
    const int open_error = errno;
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return make_unexpected(open_error);
  }
  return SpawnedChild{pid, OwnedFd(static_cast<int>(pidfd)), std::move(out->read_end), std::move(err->read_end)};
}

// Waits on the pidfd until the child has ended, at most until the deadline plus the grace
// for a killed child; then reaps it. Gives the wait status or the failure's errno.
Result<int, int> wait_for_exit(const std::shared_ptr<ChildState>& child, Clock::time_point deadline) {
  const Clock::time_point give_up = deadline + kKilledExitGrace;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now());
    pollfd entry{child->pidfd.get(), POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return make_unexpected(errno);
    if (ready > 0) break;
    if (Clock::now() >= give_up) {
      // Still running well past the deadline: stop it and let a thread of its own reap it
      // whenever the kernel lets it go, so no zombie stays behind.
      child->kill();
      std::thread([child] {
        int status = 0;
        while (::waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
        }
      }).detach();
      return make_unexpected(ETIMEDOUT);
    }
  }
  int status = 0;
  for (;;) {
    if (::waitpid(child->pid, &status, 0) >= 0) return status;
    if (errno != EINTR) return make_unexpected(errno);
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
                                                         std::chrono::milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  const std::string shown(name);

  Result<SpawnedChild, int> spawned = spawn_child(command);
  if (!spawned) {
    return make_unexpected(
        RunError{RunError::Kind::Failed, "spawning ffmpeg for " + shown + " failed: " + system_text(spawned.error())});
  }
  auto child = std::make_shared<ChildState>();
  child->pid = spawned->pid;
  child->pidfd = std::move(spawned->pidfd);
  OwnedFd stdout_fd = std::move(spawned->stdout_fd);
  OwnedFd stderr_fd = std::move(spawned->stderr_fd);

  std::string stderr_bytes;
  std::thread reader;
  try {
    std::thread(watchdog, child, cancel, deadline).detach();
    reader = std::thread([&stderr_bytes, fd = stderr_fd.get()] { stderr_bytes = read_to_end(fd); });
  } catch (const std::system_error& error) {
    // Without its threads the run cannot be watched: stop the child before reporting.
    child->kill();
    child->done.store(true, std::memory_order_release);
    int status = 0;
    while (::waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
    }
    return make_unexpected(RunError{RunError::Kind::Failed, "spawning ffmpeg for " + shown + " failed: " + error.what()});
  }

  std::string stdout_bytes = read_to_end(stdout_fd.get());
  reader.join();

  Result<int, int> status = wait_for_exit(child, deadline);
  child->done.store(true, std::memory_order_release);
  if (!status) {
    return make_unexpected(
        RunError{RunError::Kind::Failed, "waiting for ffmpeg on " + shown + " failed: " + system_text(status.error())});
  }
  const WatchOutcome outcome = child->outcome.load(std::memory_order_acquire);
  if (outcome == WatchOutcome::Cancelled) return make_unexpected(RunError{RunError::Kind::Cancelled, {}});
  return CapturedOutput{std::move(stdout_bytes), std::move(stderr_bytes), exit_code_of(*status, outcome)};
}

}  // namespace quillory
