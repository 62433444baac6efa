/*
 * Converts between local seconds, civil dates and bucket keys with integer arithmetic alone. A
 * local second is floored to a day number, the day becomes a date, and the date gives the key and
 * the first and last day of its bucket; parsing a key goes the other way to the same span. Spans
 * are inclusive at both ends. Whatever the arithmetic does not cover is handed back as none or as
 * left to SQL, so callers must check for that before they use a span.
 */
#include "core/assets/local_dates.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace quillory {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Rounds down where C++ division rounds toward zero. For -1 / 86400 the quotient is 0 with
// remainder -1 and the signs differ, so the result is -1: the second before 1970 belongs to day
// -1, not day 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The longest key, "9999-12-31", takes 10 characters and the terminator, as the caller admits only
// the years 0001 to 9999.
std::string format_key(BucketGranularity granularity, const CivilDate& date) {
  std::array<char, 16> text{};
  int length = 0;
  const int year = static_cast<int>(date.year);
  switch (granularity) {
    case BucketGranularity::Year:
      length = std::snprintf(text.data(), text.size(), "%04d", year);
      break;
    case BucketGranularity::Month:
      length = std::snprintf(text.data(), text.size(), "%04d-%02u", year, date.month);
      break;
    case BucketGranularity::Day:
      length = std::snprintf(text.data(), text.size(), "%04d-%02u-%02u", year, date.month, date.day);
      break;
  }
  return std::string(text.data(), static_cast<std::size_t>(std::max(length, 0)));
}

// The [first, last] days of the bucket holding `date`.
std::pair<std::int64_t, std::int64_t> bucket_days(BucketGranularity granularity, const CivilDate& date) {
  switch (granularity) {
    case BucketGranularity::Year:
      // The last day is the day before the next bucket starts, which takes care of leap years and
      // month lengths.
      return {days_from_civil({date.year, 1, 1}), days_from_civil({date.year + 1, 1, 1}) - 1};
    case BucketGranularity::Month: {
      const CivilDate next = date.month == 12 ? CivilDate{date.year + 1, 1, 1} : CivilDate{date.year, date.month + 1, 1};
      return {days_from_civil({date.year, date.month, 1}), days_from_civil(next) - 1};
    }
    case BucketGranularity::Day:
      break;
  }
  const std::int64_t day = days_from_civil(date);
  return {day, day};
}

// Exactly `width` ASCII digits.
std::optional<unsigned> digits(std::string_view text, std::size_t width) {
  if (text.size() != width) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

}  // namespace

std::string_view granularity_pattern(BucketGranularity granularity) {
  switch (granularity) {
    case BucketGranularity::Year:
      return "%Y";
    case BucketGranularity::Month:
      return "%Y-%m";
    case BucketGranularity::Day:
      break;
  }
  return "%Y-%m-%d";
}

// A negative number brings its own sign, so only the others get a plus: -90 gives "-90 minutes".
std::string offset_modifier(std::int32_t offset_minutes) {
  return (offset_minutes >= 0 ? "+" : "") + std::to_string(offset_minutes) + " minutes";
}

// Division toward zero makes second 0 cover -999 to 999 ms, nearly twice the usual width. Positive
// seconds start at their multiple of 1000, while zero and negative ones start 999 ms below it:
// second -1 covers -1999 to -1000.
std::int64_t first_ms_of_second(std::int64_t second) { return second > 0 ? second * 1000 : second * 1000 - 999; }

std::int64_t last_ms_of_second(std::int64_t second) { return second >= 0 ? second * 1000 + 999 : second * 1000; }

// Howard Hinnant's algorithms for the proleptic Gregorian calendar.
std::int64_t days_from_civil(const CivilDate& date) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last.
  const std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (date.month + 9) % 12;
  // The first term is the number of days before the month, counted from March: April has mp 1, and
  // (153 + 2) / 5 = 31.
  const std::int64_t doy = (153 * mp + 2) / 5 + date.day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
  // 1970-01-01 the era is 4 and doe is 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

CivilDate civil_from_days(std::int64_t days) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = floor_div(z, 146097);
  const std::int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. On the last day of an era, 146096 - 100 + 4 -
  // 1 = 145999 gives year 399; without the last term it would give 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const auto day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  return CivilDate{yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// The month must be 1 to 12, as it indexes the table unchecked. February is settled before the
// table: 1900 has 28 days, 2000 has 29.
unsigned days_in_month(std::int64_t year, unsigned month) {
  static constexpr std::array<unsigned, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2) {
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
  }
  return kDays[month - 1];
}

std::optional<LocalBucket> local_bucket(BucketGranularity granularity, std::int64_t local_second) {
  // Checked before any conversion, so the year fits four digits and the cast to int in the key.
  if (local_second < kFirstLocalSecond || local_second > kLastLocalSecond) return std::nullopt;
  const CivilDate date = civil_from_days(floor_div(local_second, kSecondsPerDay));
  const auto [first_day, last_day] = bucket_days(granularity, date);
  return LocalBucket{format_key(granularity, date), first_day * kSecondsPerDay,
                     (last_day + 1) * kSecondsPerDay - 1};
}

ParsedKey bucket_key_span(BucketGranularity granularity, std::string_view key) {
  // Years before 0000 are written with a sign; SQL judges them.
  if (key.starts_with('-')) return ParsedKey{KeyParse::LeftToSql, {}};
  const std::size_t width = granularity == BucketGranularity::Year    ? 4
                            : granularity == BucketGranularity::Month ? 7
                                                                      : 10;
  // With the length settled first, the fixed positions read below all lie inside the text.
  if (key.size() != width) return ParsedKey{};
  const std::optional<unsigned> year = digits(key.substr(0, 4), 4);
  if (!year) return ParsedKey{};
  CivilDate date{*year, 1, 1};
  if (granularity != BucketGranularity::Year) {
    const std::optional<unsigned> month = key[4] == '-' ? digits(key.substr(5, 2), 2) : std::nullopt;
    if (!month || *month < 1 || *month > 12) return ParsedKey{};
    date.month = *month;
  }
  if (granularity == BucketGranularity::Day) {
    const std::optional<unsigned> day = key[7] == '-' ? digits(key.substr(8, 2), 2) : std::nullopt;
    if (!day || *day < 1 || *day > days_in_month(date.year, date.month)) return ParsedKey{};
    date.day = *day;
  }
  // Year 0 is judged only after the month and day, so "0000-13" names nothing while "0000-12" is
  // left to SQL.
  if (date.year == 0) return ParsedKey{KeyParse::LeftToSql, {}};
  const auto [first_day, last_day] = bucket_days(granularity, date);
  return ParsedKey{KeyParse::Span, {first_day * kSecondsPerDay, (last_day + 1) * kSecondsPerDay - 1}};
}

// Both the second itself and the second moved by the offset must be valid, so this is the overlap
// of two ranges. At +60 minutes the end moves 3600 seconds earlier and the start stays; at -60 the
// start moves 3600 later and the end stays.
LocalSpan valid_unix_seconds(std::int32_t offset_minutes) {
  const std::int64_t shift = std::int64_t{offset_minutes} * 60;
  return LocalSpan{std::max(kFirstValidSecond, kFirstValidSecond - shift),
                   std::min(kLastValidSecond, kLastValidSecond - shift)};
}

}  // namespace quillory
