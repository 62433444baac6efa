#pragma once
// Finding the ffmpeg program and the pieces every ffmpeg run shares: the 30-second runner for
// short runs and the end of ffmpeg's error output quoted in failure messages.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Reading ffmpeg's report on standard error line by line.
// The lines split at "\n", a "\r" before it removed.
std::vector<std::string_view> report_lines(std::string_view report);
// The line without its leading white space.
std::string_view skip_leading_space(std::string_view line);

// What every ffmpeg run of the program asks for on standard error: no version banner, no
// progress lines, and each line tagged with its level, so that the reason of a failure is
// ffmpeg's own error line rather than whatever happened to come last.
inline constexpr std::string_view kFfmpegReportArgs[] = {"-hide_banner", "-nostats", "-loglevel", "level+info"};

// A report written under kFfmpegReportArgs: the text as ffmpeg would have written it without
// the level tags, and the lines tagged error, fatal or panic in their order (each its message,
// context kept).
struct LeveledReport {
  std::string text;
  std::vector<std::string> errors;
};
LeveledReport report_read_levels(std::string_view report);

// The reason to quote for a failed run: its last error line, else the tail of the whole report.
std::string report_failure_reason(const LeveledReport& report);

}  // namespace quillory
