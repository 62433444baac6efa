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

// Control characters are written as escapes, so that one event is always one line whatever text
// came from outside (a file name, another computer's result): a newline in a field cannot start
// a line of its own.
bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; }

void append_escaped(std::string& line, std::string_view text) {
  for (const char c : text) {
    if (!is_control(c)) {
      line.push_back(c);
      continue;
    }
    switch (c) {
      case '\n': line.append("\\n"); break;
      case '\r': line.append("\\r"); break;
      case '\t': line.append("\\t"); break;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        const auto byte = static_cast<unsigned char>(c);
        line.append("\\x");
        line.push_back(kHex[byte >> 4]);
        line.push_back(kHex[byte & 0xf]);
      }
    }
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
  append_escaped(line, event.target);
  line.append(": ");
  append_escaped(line, event.message);
  for (const LogField& field : event.fields) {
    line.push_back(' ');
    append_escaped(line, field.name);
    line.push_back('=');
    append_escaped(line, field.value);
  }
  line.push_back('\n');
  return line;
}

}  // namespace quillory
