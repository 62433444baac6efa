#pragma once
// Running a child program (core/process/child_process.h) with both outputs captured, under a
// watchdog that kills it when its time limit passes or a cancel flag is raised.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/process/child_process.h"

namespace quillory {

using RunCancelFlag = std::shared_ptr<std::atomic<bool>>;

// What a run keeps of its outputs: standard output up to its first 256 MiB (a frame or a probe's
// report), standard error's first 1 MiB and, past that, its last 64 KiB (where a failure is told).
inline constexpr std::size_t kCapturedStdoutLimit = std::size_t{256} << 20;
inline constexpr std::size_t kCapturedStderrHead = std::size_t{1} << 20;
inline constexpr std::size_t kCapturedStderrTail = std::size_t{64} << 10;

struct CapturedOutput {
  std::string stdout_bytes;
  std::string stderr_bytes;
  std::uint32_t exit_code = 0;  // 1 for a child the watchdog killed; 128 + n for another signal n
  bool stalled = false;         // killed for reading and writing nothing for the idle limit
  bool deadline_passed = false;  // killed at the time limit
};

struct RunError {
  enum class Kind { Cancelled, Failed };
  Kind kind = Kind::Failed;
  std::string text;  // empty when cancelled

  bool is_cancelled() const { return kind == Kind::Cancelled; }
};

// Blocks until the child has ended; callers run it on blocking threads. The program's name and
// `name` (the media file the run is about) stand in the failure texts. The cancel flag is
// checked, and the deadline enforced, every 100 ms. A child stopped at the deadline is ordinary
// output with exit code 1; one stopped by the flag is Cancelled. Reading the outputs and waiting
// for the exit end 2 s past the deadline at the latest, whoever still holds the pipes. With an
// `idle` limit, a child whose I/O counters (everything it read and wrote, files and pipes alike)
// stand still that long is stopped too, as at the deadline but marked stalled: one that waits
// for input that never comes ends long before its deadline.
Result<CapturedOutput, RunError> subprocess_run_captured(const ChildCommand& command, std::string_view name,
                                                         const RunCancelFlag& cancel,
                                                         std::chrono::milliseconds limit,
                                                         std::optional<std::chrono::milliseconds> idle = std::nullopt);

}  // namespace quillory
