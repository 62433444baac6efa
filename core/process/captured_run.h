#pragma once
// Running a child program with both outputs captured, under a watchdog that kills it when its
// time limit passes or a cancel flag is raised. The child is started from an argument vector
// (never through a shell), with standard input on the null device, and is tracked through a
// pidfd, so a kill can never reach an unrelated process that took over its pid.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace quillory {

using RunCancelFlag = std::shared_ptr<std::atomic<bool>>;

struct ChildCommand {
  std::filesystem::path program;  // run as it is, never looked up again
  std::vector<std::string> args;  // each passed as one argument, unchanged
};

struct CapturedOutput {
  std::string stdout_bytes;
  std::string stderr_bytes;
  std::uint32_t exit_code = 0;  // 1 for a child the watchdog killed; 128 + n for another signal n
};

struct RunError {
  enum class Kind { Cancelled, Failed };
  Kind kind = Kind::Failed;
  std::string text;  // empty when cancelled

  bool is_cancelled() const { return kind == Kind::Cancelled; }
};

// Blocks until the child has ended; callers run it on blocking threads. `name` (the media file
// the run is about) stands in the failure texts. The cancel flag is checked, and the deadline
// enforced, every 100 ms. A child stopped at the deadline is ordinary output with exit code 1;
// one stopped by the flag is Cancelled. Waiting for the exit is itself bounded by the deadline.
Result<CapturedOutput, RunError> subprocess_run_captured(const ChildCommand& command, std::string_view name,
                                                         const RunCancelFlag& cancel,
                                                         std::chrono::milliseconds limit);

}  // namespace quillory
