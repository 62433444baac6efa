/*
 * A movie's metadata is reduced to one UTC time and one position. movie_capture looks up the two
 * metadata keys, hands the date text to iso8601_utc_ms and reads the position with successive
 * calls of signed_degrees; each has its own fallback in the movie's other fields. Text that does
 * not parse yields an empty value, not an error.
 */
#include "core/import/movie_capture.h"

#include <charconv>
#include <cstdlib>
#include <string>

#include "core/import/folder_date.h"

namespace quillory {
namespace {

constexpr std::string_view kCreationDateKey = "com.apple.quicktime.creationdate";
constexpr std::string_view kLocationKey = "com.apple.quicktime.location.ISO6709";

// The number must fill all count characters, so "7:" is refused for a count of 2. Text that is too
// short gives none, which lets callers probe without checking the length first.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data() + at, text.data() + at + count, value);
  if (error != std::errc() || end != text.data() + at + count) return std::nullopt;
  return value;
}

// "+DD.DDDD" or "-DDD.DDDD" at the front of text; the rest of text is left after it.
std::optional<double> signed_degrees(std::string_view& text) {
  if (text.empty() || (text[0] != '+' && text[0] != '-')) return std::nullopt;
  std::size_t end = 1;
  while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) ++end;
  // strtod needs a terminated string, which a view does not promise. A bare sign or a second
  // decimal point gives none, and text is then left unmoved.
  const std::string number(text.substr(0, end));
  char* parsed = nullptr;
  const double value = std::strtod(number.c_str(), &parsed);
  if (parsed != number.c_str() + number.size() || end == 1) return std::nullopt;
  text.remove_prefix(end);
  return value;
}

}  // namespace

std::optional<std::int64_t> iso8601_utc_ms(std::string_view text, std::optional<std::int32_t> offset_when_none) {
  const auto year = digits(text, 0, 4);
  const auto month = digits(text, 5, 2);
  const auto day = digits(text, 8, 2);
  const auto hour = digits(text, 11, 2);
  const auto minute = digits(text, 14, 2);
  const auto second = digits(text, 17, 2);
  // The indexing is in bounds only because the digit checks come first: a second read at 17 proves
  // at least 19 characters. Second 60 is let through for leap seconds and runs into the next
  // minute.
  if (!year || !month || !day || !hour || !minute || !second || text[4] != '-' || text[7] != '-' ||
      (text[10] != 'T' && text[10] != ' ') || text[13] != ':' || text[16] != ':' || *month < 1 || *month > 12 ||
      *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60) {
    return std::nullopt;
  }
  std::size_t at = 19;
  // Fractions are skipped, not rounded, so the result is in whole seconds.
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  }
  std::int64_t offset_minutes = 0;
  const std::string_view zone = text.substr(at);
  if (zone == "Z") {
    offset_minutes = 0;
  } else if (zone.empty() && offset_when_none) {
    offset_minutes = *offset_when_none;
  } else if (zone.size() >= 5 && (zone[0] == '+' || zone[0] == '-')) {
    const auto hours = digits(zone, 1, 2);
    const bool colon = zone[3] == ':';
    const auto minutes = digits(zone, colon ? 4 : 3, 2);
    if (!hours || !minutes || zone.size() != (colon ? 6u : 5u)) return std::nullopt;
    // The sign covers hours and minutes alike: "-0330" is -210 minutes.
    offset_minutes = (zone[0] == '-' ? -1 : 1) * (*hours * 60 + *minutes);
  } else {
    return std::nullopt;  // a time without its offset says nothing certain
  }
  // Noon less twelve hours is the day's midnight. For 18:34:05+0200, 66,845 seconds are added and
  // 120 minutes taken off, giving 16:34:05 UTC.
  const std::int64_t local_ms =
      utc_noon_ms(CalendarDate{*year, static_cast<std::uint32_t>(*month), static_cast<std::uint32_t>(*day)}) -
      12 * 3'600'000 + (*hour * 3600 + *minute * 60 + *second) * std::int64_t{1000};
  return local_ms - offset_minutes * 60'000;
}

MovieCapture movie_capture(const QuickTimeInfo& movie) {
  MovieCapture capture;
  if (const auto found = movie.metadata.find(std::string(kCreationDateKey)); found != movie.metadata.end()) {
    capture.capture_ms = iso8601_utc_ms(found->second);
  }
  // Also taken when the creation date is present but unreadable or lacks an offset, as no default
  // offset is passed above.
  if (!capture.capture_ms) capture.capture_ms = movie.created_ms;
  const auto found = movie.metadata.find(std::string(kLocationKey));
  const bool from_key = found != movie.metadata.end();
  // A location key that is present wins even if its text does not parse; the user data is not
  // tried after it.
  const std::optional<std::string> location = from_key ? std::optional(found->second) : movie.user_data_location;
  if (location) {
    std::string_view rest = *location;
    // The order matters, as each call consumes its part of rest: "+48.8577+002.2950+035.0/" gives
    // latitude, longitude and altitude in turn. A missing altitude does not discard the position.
    const auto latitude = signed_degrees(rest);
    const auto longitude = signed_degrees(rest);
    const auto altitude = signed_degrees(rest);
    // Exactly 0, 0 at no height and without a name is what a camera without a fix writes: a
    // placeholder, no place in the Gulf of Guinea.
    const bool named = !from_key && movie.user_data_location_named;
    const bool placeholder = latitude == 0.0 && longitude == 0.0 && altitude.value_or(0.0) == 0.0 && !named;
    if (latitude && longitude && !placeholder && *latitude >= -90 && *latitude <= 90 && *longitude >= -180 &&
        *longitude <= 180) {
      capture.latitude = latitude;
      capture.longitude = longitude;
    }
  }
  return capture;
}

}  // namespace quillory
