#include "core/video/report_text.h"

namespace quillory {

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

}  // namespace quillory
