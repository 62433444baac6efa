#pragma once
// One event as one line of the log file:
//   2026-12-19T08:15:02.123456Z  WARN quillory::library: message name=value other=value
// UTC time, level, target, message and fields; no colour codes, thread names or source places.
#include <chrono>
#include <string>

#include "core/observability/log.h"

namespace quillory {

// Ends with a line feed.
std::string log_line_format(std::chrono::system_clock::time_point at, const LogEvent& event);

}  // namespace quillory
