#include "core/process/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

}  // namespace

void Child::kill() const { ::syscall(SYS_pidfd_send_signal, pidfd.get(), SIGKILL, nullptr, 0); }

Result<std::shared_ptr<Child>, int> child_spawn(const ChildCommand& command, ChildOutput output,
                                                ProgramLookup lookup) {
  Pipe out;
  Pipe err;
  if (output == ChildOutput::Captured) {
    Result<Pipe, int> made_out = make_pipe();
    if (!made_out) return make_unexpected(made_out.error());
    Result<Pipe, int> made_err = make_pipe();
    if (!made_err) return make_unexpected(made_err.error());
    out = std::move(*made_out);
    err = std::move(*made_err);
  }

  // Each inherited descriptor goes through a copy numbered above every target, so that placing
  // one never closes another that is still to be placed.
  std::vector<OwnedFd> handed;
  for (const InheritedFd& inherited : command.inherited) {
    if (inherited.as <= STDERR_FILENO || inherited.as >= kFirstHandedFd) return make_unexpected(EINVAL);
    OwnedFd copy(::fcntl(inherited.fd, F_DUPFD_CLOEXEC, kFirstHandedFd));
    if (copy.get() < 0) return make_unexpected(errno);
    handed.push_back(std::move(copy));
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (output == ChildOutput::Captured) {
    posix_spawn_file_actions_adddup2(&actions, out.write_end.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write_end.get(), STDERR_FILENO);
  }
  for (std::size_t i = 0; i < handed.size(); ++i) {
    posix_spawn_file_actions_adddup2(&actions, handed[i].get(), command.inherited[i].as);
  }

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
  std::vector<std::string> args = command.args;
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(program.data());
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int rc = lookup == ProgramLookup::SearchPath
                     ? ::posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ)
                     : ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) return make_unexpected(rc);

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
