#pragma once
// The tools the benchmarks pair the program with, run as a user would run them: each run's
// process start counts, and a tool that fails or exits non-zero makes the pairing fail.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "core/process/captured_run.h"

namespace quillory::bench {

inline bool reference_tool_run(ChildCommand command, std::chrono::minutes limit = std::chrono::minutes(30)) {
  auto run = subprocess_run_captured(command, command.program.string(), std::make_shared<std::atomic<bool>>(false), limit);
  return run && run->exit_code == 0;
}

// vipsthumbnail on every file of `list` (one path a line), `parallel` at once, each a 512-pixel
// WebP in `out`.
inline bool vipsthumbnail_each(const std::filesystem::path& list, unsigned parallel, const std::filesystem::path& out) {
  return reference_tool_run(ChildCommand{"/usr/bin/xargs",
                                         {"-a", list.string(), "-P", std::to_string(parallel), "-n", "1",
                                          "vipsthumbnail", "--size", "512", "-o", (out / "%s.webp[Q=85]").string()}});
}

}  // namespace quillory::bench
