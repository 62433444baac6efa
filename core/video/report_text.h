#pragma once
// Reading ffmpeg's report on standard error line by line.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The lines split at "\n", a "\r" before it removed.
std::vector<std::string_view> report_lines(std::string_view report);
// The line without its leading white space.
std::string_view skip_leading_space(std::string_view line);

// What every ffmpeg run of the program asks for on standard error: no version banner, no
// progress lines, and each line tagged with its level, so that the reason of a failure is
// ffmpeg's own error line rather than whatever happened to come last.
inline constexpr std::string_view kFfmpegReportArgs[] = {"-hide_banner", "-nostats", "-loglevel", "level+info"};

// A report written under kFfmpegReportArgs: the text as ffmpeg would have written it without
// the level tags, and the last line tagged error, fatal or panic (its message, context kept).
struct LeveledReport {
  std::string text;
  std::optional<std::string> last_error;
};
LeveledReport report_read_levels(std::string_view report);

// The reason to quote for a failed run: its last error line, else the tail of the whole report.
std::string report_failure_reason(const LeveledReport& report);

}  // namespace quillory
