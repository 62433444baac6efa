#pragma once
// Reading ffmpeg's report on standard error line by line.
#include <string_view>
#include <vector>

namespace quillory {

// The lines split at "\n", a "\r" before it removed.
std::vector<std::string_view> report_lines(std::string_view report);
// The line without its leading white space.
std::string_view skip_leading_space(std::string_view line);

}  // namespace quillory
