#pragma once
// Camera date texts ("2021:07:04 18:30:05") and offsets ("+02:00") to numbers.
#include <cstdint>
#include <optional>
#include <string_view>

namespace quillory::exif {

// The text without white space at either end.
std::string_view trim_white_space(std::string_view text);

// Proleptic Gregorian calendar; a day past the end of its month runs on into the next month.
// None outside month 1-12, day 1-31, hour 0-23, minute 0-59, second 0-59.
std::optional<std::int64_t> civil_to_unix_seconds(std::uint32_t year, std::uint32_t month, std::uint32_t day,
                                                  std::uint32_t hour, std::uint32_t minute,
                                                  std::uint32_t second);

// The first six runs of digits of a date text as Unix seconds.
std::optional<std::int64_t> exif_date_seconds(std::string_view text);

// "+hh:mm" or "-hh:mm" as signed minutes east of UTC.
std::optional<std::int32_t> exif_offset_minutes(std::string_view text);

}  // namespace quillory::exif
