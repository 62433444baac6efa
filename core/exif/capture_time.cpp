/*
 * Reads the numbers out of camera date and offset texts and does the calendar arithmetic without
 * the system's time functions. Date texts are trimmed, split into six numbers, range-checked and
 * turned into a day count plus seconds. Bad input gives an empty result at whichever step finds
 * it.
 */
#include "core/exif/capture_time.h"

#include <array>
#include <charconv>

namespace quillory::exif {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A non-empty run of decimal digits that fits in 32 bits.
std::optional<std::uint32_t> decimal(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  for (const char c : digits) {
    if (!is_digit(c)) return std::nullopt;
  }
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Rejects runs too large for 32 bits.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// Days from 1970-01-01 to the first day of the month (Howard Hinnant's days_from_civil).
std::int64_t days_to_month_start(std::int64_t year, std::int64_t month) {
  // Counts years from March, so that a leap day falls at the end of its year and shifts no later
  // month.
  year -= month <= 2 ? 1 : 0;
  // Division truncates toward zero, so negative years are lowered first to get the floor.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  // Days before the month, counted from March: July is month 4, and (153 * 4 + 2) / 5 = 122 = 31 +
  // 30 + 31 + 30.
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 146097 days make up 400 years; 719468 is the distance from 0000-03-01 to 1970-01-01.
  return era * 146097 + day_of_era - 719468;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::optional<std::int64_t> civil_to_unix_seconds(std::uint32_t year, std::uint32_t month, std::uint32_t day,
                                                  std::uint32_t hour, std::uint32_t minute,
                                                  std::uint32_t second) {
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  const std::int64_t days = days_to_month_start(year, month) + (day - 1);
  // Even the largest 32-bit year stays far inside 64 bits.
  return days * 86400 + std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second;
}

std::optional<std::int64_t> exif_date_seconds(std::string_view text) {
  text = trim_white_space(text);
  std::array<std::uint32_t, 6> parts{};
  std::size_t start = 0;
  for (auto& part : parts) {
    std::size_t end = start;
    while (end < text.size() && is_digit(text[end])) ++end;
    const auto value = decimal(text.substr(start, end - start));
    if (!value) return std::nullopt;
    part = *value;
    // Any single character separates two numbers; two in a row leave an empty run, which decimal()
    // refuses. Text after the sixth number is ignored.
    start = end + 1;  // past one separator
    if (end >= text.size() && &part != &parts.back()) return std::nullopt;
  }
  return civil_to_unix_seconds(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
}

std::optional<std::int32_t> exif_offset_minutes(std::string_view text) {
  text = trim_white_space(text);
  if (text.empty() || (text[0] != '+' && text[0] != '-')) return std::nullopt;
  const std::int32_t sign = text[0] == '-' ? -1 : 1;
  const std::string_view rest = text.substr(1);
  const auto colon = rest.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto hours = decimal(rest.substr(0, colon));
  const auto minutes = decimal(rest.substr(colon + 1));
  if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
  // "-03:30" gives -(3 * 60 + 30) = -210; the sign covers the minutes too.
  return sign * static_cast<std::int32_t>(*hours * 60 + *minutes);
}

}  // namespace quillory::exif
