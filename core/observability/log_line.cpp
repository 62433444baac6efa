#include "core/observability/log_line.h"

#include <cstdio>
#include <string_view>

namespace quillory {
namespace {

std::string_view level_column(LogLevel level) {
  switch (level) {
    case LogLevel::Trace: return "TRACE";
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Info: return " INFO";
    case LogLevel::Warn: return " WARN";
    case LogLevel::Error: return "ERROR";
  }
  return "?????";
}

}  // namespace

std::string log_line_format(std::chrono::system_clock::time_point at, const LogEvent& event) {
  using namespace std::chrono;
  const auto day = floor<days>(at);
  const year_month_day date{day};
  const hh_mm_ss time{floor<microseconds>(at - day)};
  char stamp[40];
  const int stamp_size = std::snprintf(
      stamp, sizeof stamp, "%04d-%02u-%02uT%02d:%02d:%02d.%06dZ ", static_cast<int>(date.year()),
      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
      static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
      static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));

  std::size_t size = static_cast<std::size_t>(stamp_size) + 5 + 1 + event.target.size() + 2 +
                     event.message.size() + 1;
  for (const LogField& field : event.fields) size += 1 + field.name.size() + 1 + field.value.size();

  std::string line;
  line.reserve(size);
  line.append(stamp, static_cast<std::size_t>(stamp_size));
  line.append(level_column(event.level));
  line.push_back(' ');
  line.append(event.target);
  line.append(": ");
  line.append(event.message);
  for (const LogField& field : event.fields) {
    line.push_back(' ');
    line.append(field.name);
    line.push_back('=');
    line.append(field.value);
  }
  line.push_back('\n');
  return line;
}

}  // namespace quillory
