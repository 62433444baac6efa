#include "core/video/report_text.h"

#include <array>

#include "core/video/ffmpeg_run.h"

namespace quillory {

namespace {

constexpr std::array<std::string_view, 9> kLevels = {"quiet",   "panic",   "fatal", "error", "warning",
                                                     "info",    "verbose", "debug", "trace"};

bool is_failure_level(std::string_view level) { return level == "panic" || level == "fatal" || level == "error"; }

// The line without its "[level] " tag, which stands among the leading bracketed groups (after
// the context tag "[h264 @ 0x...] " when there is one); the tag's level, or empty.
std::string_view untag(std::string_view line, std::string& out) {
  std::string_view level;
  std::string_view rest = line;
  while (rest.starts_with('[')) {
    const std::size_t close = rest.find("] ");
    if (close == std::string_view::npos) break;
    const std::string_view group = rest.substr(1, close - 1);
    bool is_level = false;
    for (std::string_view known : kLevels) is_level = is_level || group == known;
    if (is_level) {
      level = group;
    } else {
      out.append(rest.substr(0, close + 2));
    }
    rest.remove_prefix(close + 2);
    if (is_level) break;
  }
  out.append(rest);
  return level;
}

}  // namespace

std::vector<std::string_view> report_lines(std::string_view report) {
  std::vector<std::string_view> lines;
  while (!report.empty()) {
    const std::size_t newline = report.find('\n');
    std::string_view line = report.substr(0, newline);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (newline == std::string_view::npos) break;
    report.remove_prefix(newline + 1);
  }
  return lines;
}

std::string_view skip_leading_space(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t\r\f\v");
  return first == std::string_view::npos ? std::string_view{} : line.substr(first);
}

LeveledReport report_read_levels(std::string_view report) {
  LeveledReport out;
  out.text.reserve(report.size());
  for (std::string_view line : report_lines(report)) {
    std::string plain;
    const std::string_view level = untag(line, plain);
    if (is_failure_level(level) && !skip_leading_space(plain).empty()) out.last_error = plain;
    out.text.append(plain);
    out.text.push_back('\n');
  }
  return out;
}

std::string report_failure_reason(const LeveledReport& report) {
  return report.last_error ? stderr_tail(*report.last_error) : stderr_tail(report.text);
}

}  // namespace quillory
