#include "core/process/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <thread>

extern char** environ;

namespace quillory {

namespace {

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

// Above the numbers children are given (3 and a few more).
constexpr int kFirstHandedFd = 64;

int reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// A copy numbered above every number the child is given, so that placing one never closes
// another that is still to be placed.
Result<OwnedFd, int> handed_copy(int fd) {
  OwnedFd copy(::fcntl(fd, F_DUPFD_CLOEXEC, kFirstHandedFd));
  if (!copy.is_open()) return make_unexpected(errno);
  return copy;
}

// What the child does between its start and the program's exec, read from the memory it shares
// with the starting thread (which waits meanwhile); it writes back only `error`.
struct ChildPlan {
  const char* program = nullptr;
  char** argv = nullptr;
  pid_t parent = -1;
  const InheritedFd* placements = nullptr;  // each `fd` a handed copy, placed under `as`
  std::size_t placement_count = 0;
  int error = 0;
};

constexpr std::size_t kChildStackBytes = std::size_t{64} << 10;

// Runs on a stack of its own in the starting thread's memory, so it calls nothing but system
// calls (and is left uninstrumented by the sanitizers, whose bookkeeping is the parent's).
__attribute__((no_sanitize("address", "undefined"), noreturn)) void child_fail(ChildPlan& plan, int error) {
  plan.error = error;
  ::_exit(127);
}

__attribute__((no_sanitize("address", "undefined"))) int child_start(void* opaque) {
  ChildPlan& plan = *static_cast<ChildPlan*>(opaque);
  // The child ends with the program: the kernel kills it when the thread that started it ends,
  // and the blocking threads that start children live as long as the program. A program that
  // ended before this took effect has left the child to another parent already.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) child_fail(plan, errno);
  if (::getppid() != plan.parent) child_fail(plan, ESRCH);
  // Handlers of the program would run in memory that is not the child's own; what the program
  // ignores stays ignored, but SIGPIPE, which a writer to a closed pipe must get.
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) continue;
    if (current.sa_handler == SIG_DFL || (current.sa_handler == SIG_IGN && signal != SIGPIPE)) continue;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal, &fallback, nullptr);
  }
  for (std::size_t i = 0; i < plan.placement_count; ++i) {
    if (::dup2(plan.placements[i].fd, plan.placements[i].as) < 0) child_fail(plan, errno);
  }
  sigset_t none;
  ::sigemptyset(&none);
  if (::sigprocmask(SIG_SETMASK, &none, nullptr) != 0) child_fail(plan, errno);
  ::execve(plan.program, plan.argv, environ);
  child_fail(plan, errno);
}

// The program as the PATH finds it, the first executable regular file of that name; a name with a
// slash is taken as it is.
Result<std::string, int> program_searched(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* search = std::getenv("PATH");
  std::string_view rest = search != nullptr ? search : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const std::size_t colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    if (!entry.empty()) {
      std::string candidate = std::string(entry) + "/" + program;
      struct stat info {};
      if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    if (colon == std::string_view::npos) return make_unexpected(ENOENT);
    rest.remove_prefix(colon + 1);
  }
}

// Starts the child as posix_spawn would (the starting thread waits until the program runs or
// has failed to), with the parent-death signal set in it, which posix_spawn cannot set.
Result<pid_t, int> start_child(ChildPlan& plan) {
  void* stack = ::mmap(nullptr, kChildStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return make_unexpected(errno);
  // No handler of the program may run in the child before it has set them back.
  sigset_t all;
  sigset_t kept;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &kept);
  const pid_t pid = ::clone(child_start, static_cast<char*>(stack) + kChildStackBytes, CLONE_VM | CLONE_VFORK | SIGCHLD, &plan);
  const int clone_error = errno;
  ::pthread_sigmask(SIG_SETMASK, &kept, nullptr);
  ::munmap(stack, kChildStackBytes);
  if (pid < 0) return make_unexpected(clone_error);
  if (plan.error != 0) {
    reap(pid);
    return make_unexpected(plan.error);
  }
  return pid;
}

}  // namespace

void Child::kill() const { ::syscall(SYS_pidfd_send_signal, pidfd.get(), SIGKILL, nullptr, 0); }

Result<std::shared_ptr<Child>, int> child_spawn(const ChildCommand& command, ChildOutput output,
                                                ProgramLookup lookup) {
  Pipe out;
  Pipe err;
  std::vector<OwnedFd> handed;
  std::vector<InheritedFd> placements;
  const auto hand = [&](int fd, int as) -> Status<int> {
    Result<OwnedFd, int> copy = handed_copy(fd);
    if (!copy) return make_unexpected(copy.error());
    placements.push_back({copy->get(), as});
    handed.push_back(std::move(*copy));
    return {};
  };

  OwnedFd null_device(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!null_device.is_open()) return make_unexpected(errno);
  if (Status<int> placed = hand(null_device.get(), STDIN_FILENO); !placed) return make_unexpected(placed.error());
  if (output == ChildOutput::Captured) {
    Result<Pipe, int> made_out = make_pipe();
    if (!made_out) return make_unexpected(made_out.error());
    Result<Pipe, int> made_err = make_pipe();
    if (!made_err) return make_unexpected(made_err.error());
    out = std::move(*made_out);
    err = std::move(*made_err);
    if (Status<int> placed = hand(out.write_end.get(), STDOUT_FILENO); !placed) return make_unexpected(placed.error());
    if (Status<int> placed = hand(err.write_end.get(), STDERR_FILENO); !placed) return make_unexpected(placed.error());
  }
  for (const InheritedFd& inherited : command.inherited) {
    if (inherited.as <= STDERR_FILENO || inherited.as >= kFirstHandedFd) return make_unexpected(EINVAL);
    if (Status<int> placed = hand(inherited.fd, inherited.as); !placed) return make_unexpected(placed.error());
  }

  Result<std::string, int> program = lookup == ProgramLookup::SearchPath ? program_searched(command.program.string())
                                                                         : Result<std::string, int>(command.program.string());
  if (!program) return make_unexpected(program.error());
  std::vector<std::string> args = command.args;
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(program->data());
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ChildPlan plan;
  plan.placements = placements.data();
  plan.placement_count = placements.size();
  plan.program = program->c_str();
  plan.argv = argv.data();
  plan.parent = ::getpid();

  Result<pid_t, int> started = start_child(plan);
  if (!started) return make_unexpected(started.error());
  const pid_t pid = *started;

  // The child is not reaped yet, so its pid cannot have been taken by another process.
  const long pidfd = ::syscall(SYS_pidfd_open, pid, 0);
  if (pidfd < 0) {
    const int open_error = errno;
    ::kill(pid, SIGKILL);
    reap(pid);
    return make_unexpected(open_error);
  }
  auto child = std::make_shared<Child>();
  child->pid = pid;
  child->pidfd = OwnedFd(static_cast<int>(pidfd));
  child->stdout_fd = std::move(out.read_end);
  child->stderr_fd = std::move(err.read_end);
  return child;
}

Result<int, int> child_wait(const std::shared_ptr<Child>& child, std::chrono::steady_clock::time_point give_up) {
  using Clock = std::chrono::steady_clock;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now());
    pollfd entry{child->pidfd.get(), POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, INT32_MAX)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return make_unexpected(errno);
    if (ready > 0) break;
    if (Clock::now() >= give_up) {
      std::thread([child] { reap(child->pid); }).detach();
      return make_unexpected(ETIMEDOUT);
    }
  }
  int status = 0;
  for (;;) {
    if (::waitpid(child->pid, &status, 0) >= 0) return status;
    if (errno != EINTR) return make_unexpected(errno);
  }
}

std::string child_program_name(const ChildCommand& command) {
  const std::string name = command.program.filename().string();
  return name.empty() ? command.program.string() : name;
}

}  // namespace quillory
