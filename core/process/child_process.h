#pragma once
// The process module: child programs run with captured output, a deadline and cancellation.
// It uses base and platform.
//
// Starting and waiting for a child program, the one place the program spawns processes. The
// child is started from an argument vector (never through a shell), with standard input on the
// null device and no blocked signals, and is tracked through a pidfd, so a kill can never reach
// an unrelated process that took over its pid. A child ends with the program however the program
// ends (the kernel kills it when the thread that started it ends): start children on threads
// that live as long as the program, as the blocking pool's do.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "platform/owned_fd.h"

namespace quillory {

// A descriptor of this process that the child receives under the number `as` (3 to 63); it
// stays this process's own and open here.
struct InheritedFd {
  int fd = -1;
  int as = -1;
};

struct ChildCommand {
  std::filesystem::path program;  // run as it is unless the spawn searches the PATH
  std::vector<std::string> args;  // each passed as one argument, unchanged
  std::vector<InheritedFd> inherited = {};  // nothing else of this process's is open in the child
};

enum class ChildOutput {
  Captured,   // both outputs go to pipes the caller reads
  Inherited,  // the child writes to this process's outputs
};

enum class ProgramLookup { AsGiven, SearchPath };

// A started child; `stdout_fd` and `stderr_fd` are open only for captured output.
struct Child {
  pid_t pid = -1;
  platform::OwnedFd pidfd;
  platform::OwnedFd stdout_fd;
  platform::OwnedFd stderr_fd;

  // SIGKILL through the pidfd: fails quietly once the child has been reaped.
  void kill() const;
};

// The errno of a failed start.
Result<std::shared_ptr<Child>, int> child_spawn(const ChildCommand& command, ChildOutput output,
                                                ProgramLookup lookup = ProgramLookup::AsGiven);

// Waits until the child has ended, at most until `give_up`, then reaps it: the wait status, or
// the errno of the failure (ETIMEDOUT when it still runs; it is then reaped by a thread of its
// own whenever it ends, so no zombie stays behind).
Result<int, int> child_wait(const std::shared_ptr<Child>& child, std::chrono::steady_clock::time_point give_up);

// The program's own name as failure texts show it ("ffmpeg" for /usr/bin/ffmpeg).
std::string child_program_name(const ChildCommand& command);

}  // namespace quillory
