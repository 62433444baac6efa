#pragma once
// Calendar dates in UTC, and the dates that folder names carry ("2019-05-03 Party", "Party 2018").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

struct CalendarDate {
  std::int64_t year = 1970;
  std::uint32_t month = 1;
  std::uint32_t day = 1;
  auto operator<=>(const CalendarDate&) const = default;
};

// The UTC date of a Unix time in milliseconds (times before 1970 floor to the earlier day).
CalendarDate utc_date_of_ms(std::int64_t ms);
// Noon UTC of the date, in Unix milliseconds.
std::int64_t utc_noon_ms(const CalendarDate& date);
// "YYYY-MM-DD", the year zero-padded to four digits.
std::string date_text(const CalendarDate& date);

struct FolderDate {
  enum class Kind { Day, Year };
  Kind kind = Kind::Day;
  CalendarDate date;  // only the year counts for Kind::Year
  std::string rest;   // the name without its date part, possibly empty
};

std::optional<FolderDate> folder_name_date(std::string_view name);

// True when the name is nothing but a date: YYYY, YYYY-MM, YYYY-MM-DD or YYYYMMDD.
bool is_date_like_name(std::string_view name);

}  // namespace quillory
