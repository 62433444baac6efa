#pragma once
// Finding the ffmpeg program and the pieces every ffmpeg run shares: the 30-second runner for
// short runs and the end of ffmpeg's error output quoted in failure messages.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/process/captured_run.h"

namespace quillory {

inline constexpr std::chrono::milliseconds kFfmpegShortRunLimit{30'000};

// QUILLORY_FFMPEG_PATH when it names an existing regular file (links followed), else the first
// executable "ffmpeg" in the PATH entries, else in /usr/local/bin, then /usr/bin.
// Empty PATH entries are skipped, so a program in the working folder is never picked up.
// Searched afresh on every call.
std::optional<std::filesystem::path> ffmpeg_locate();

// subprocess_run_captured with a flag nobody else holds and the 30-second limit; a failure is
// its text.
Result<CapturedOutput, std::string> ffmpeg_run_captured(const ChildCommand& command, std::string_view name);

// The text without trailing white space (Unicode White_Space), cut to its last 401 characters.
std::string stderr_tail(std::string_view text);

}  // namespace quillory
