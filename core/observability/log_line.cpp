#include "core/observability/log_line.h"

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

// The last `width` decimal digits of `value`, zero-padded.
void put_digits(char* out, int width, unsigned value) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

}  // namespace

std::string log_line_format(std::chrono::system_clock::time_point at, const LogEvent& event) {
  using namespace std::chrono;
  const auto day = floor<days>(at);
  const year_month_day date{day};
  const hh_mm_ss time{floor<microseconds>(at - day)};
  // "2026-12-19T08:15:02.123456Z ": fixed-width digits written by hand, as this runs on every
  // caller's thread for every line.
  char stamp[] = "0000-00-00T00:00:00.000000Z ";
  put_digits(stamp, 4, static_cast<unsigned>(static_cast<int>(date.year())));
  put_digits(stamp + 5, 2, static_cast<unsigned>(date.month()));
  put_digits(stamp + 8, 2, static_cast<unsigned>(date.day()));
  put_digits(stamp + 11, 2, static_cast<unsigned>(time.hours().count()));
  put_digits(stamp + 14, 2, static_cast<unsigned>(time.minutes().count()));
  put_digits(stamp + 17, 2, static_cast<unsigned>(time.seconds().count()));
  put_digits(stamp + 20, 6, static_cast<unsigned>(time.subseconds().count()));
  const std::string_view prefix(stamp, sizeof stamp - 1);

  std::size_t size = prefix.size() + 5 + 1 + event.target.size() + 2 + event.message.size() + 1;
  for (const LogField& field : event.fields) size += 1 + field.name.size() + 1 + field.value.size();

  std::string line;
  line.reserve(size);
  line.append(prefix);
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
