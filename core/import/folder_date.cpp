#include "core/import/folder_date.h"

#include <chrono>
#include <cstdio>

namespace quillory {
namespace {

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::optional<std::uint32_t> number_of(std::string_view digits) {
  if (!all_digits(digits)) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : digits) value = value * 10 + static_cast<std::uint32_t>(c - '0');
  return value;
}

std::optional<std::uint32_t> in_range(std::string_view digits, std::uint32_t low, std::uint32_t high) {
  const auto value = number_of(digits);
  if (!value || *value < low || *value > high) return std::nullopt;
  return value;
}

// YYYY-MM-DD in the first ten bytes, or YYYYMMDD in the first eight.
std::optional<CalendarDate> dashed_day(std::string_view text) {
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = number_of(text.substr(0, 4));
  const auto month = in_range(text.substr(5, 2), 1, 12);
  const auto day = in_range(text.substr(8, 2), 1, 31);
  if (!year || !month || !day) return std::nullopt;
  return CalendarDate{*year, *month, *day};
}

std::optional<CalendarDate> compact_day(std::string_view text) {
  if (text.size() < 8) return std::nullopt;
  const auto year = number_of(text.substr(0, 4));
  const auto month = in_range(text.substr(4, 2), 1, 12);
  const auto day = in_range(text.substr(6, 2), 1, 31);
  if (!year || !month || !day) return std::nullopt;
  return CalendarDate{*year, *month, *day};
}

FolderDate year_only(std::string_view digits, std::string_view rest) {
  return FolderDate{FolderDate::Kind::Year, CalendarDate{*number_of(digits), 1, 1}, std::string(rest)};
}

}  // namespace

CalendarDate utc_date_of_ms(std::int64_t ms) {
  using namespace std::chrono;
  const auto day = floor<days>(sys_time<milliseconds>(milliseconds(ms)));
  const year_month_day ymd(day);
  return {static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day())};
}

std::int64_t utc_noon_ms(const CalendarDate& date) {
  using namespace std::chrono;
  const sys_days day = year_month_day(year(static_cast<int>(date.year)), month(date.month), std::chrono::day(date.day));
  return duration_cast<milliseconds>(day.time_since_epoch()).count() + 43'200'000;
}

std::string date_text(const CalendarDate& date) {
  char text[48];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u", static_cast<long long>(date.year), date.month, date.day);
  return text;
}

std::optional<FolderDate> folder_name_date(std::string_view name) {
  if (const auto day = dashed_day(name); day && (name.size() == 10 || name[10] == ' ')) {
    return FolderDate{FolderDate::Kind::Day, *day, std::string(name.size() == 10 ? "" : name.substr(11))};
  }
  if (const auto day = compact_day(name)) {
    if (name.size() == 8) return FolderDate{FolderDate::Kind::Day, *day, ""};
    if (name[8] == '_' || name[8] == ' ') return FolderDate{FolderDate::Kind::Day, *day, std::string(name.substr(9))};
  }
  if (name.size() == 4 && all_digits(name)) return year_only(name, "");
  if (const auto space = name.rfind(' ');
      space != std::string_view::npos && name.size() - space == 5 && all_digits(name.substr(space + 1))) {
    return year_only(name.substr(space + 1), name.substr(0, space));
  }
  if (const auto space = name.find(' '); space == 4 && all_digits(name.substr(0, 4))) {
    return year_only(name.substr(0, 4), name.substr(5));
  }
  return std::nullopt;
}

bool is_date_like_name(std::string_view name) {
  switch (name.size()) {
    case 4: return all_digits(name);
    case 7: return all_digits(name.substr(0, 4)) && name[4] == '-' && in_range(name.substr(5, 2), 1, 12);
    case 8: return compact_day(name).has_value();
    case 10: return dashed_day(name).has_value();
    default: return false;
  }
}

}  // namespace quillory
