#pragma once
// When and where a movie was taken, from its own metadata: a video has no EXIF, and its file
// time is only when it was last copied.
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/quicktime/quicktime_info.h"

namespace quillory {

struct MovieCapture {
  std::optional<std::int64_t> capture_ms;  // Unix milliseconds, UTC
  std::optional<double> latitude;
  std::optional<double> longitude;
};

// The camera's creation date with its own offset, else the movie header's creation time (UTC by
// convention); the place from the ISO 6709 location key, else from the user data's position.
MovieCapture movie_capture(const QuickTimeInfo& movie);

// "2023-09-22T18:34:05+0200" (also "+02:00", "Z", fractions of a second) as Unix milliseconds.
// A time without its offset is placed by offset_when_none (minutes east of UTC) when given, as
// an EXIF time without offset is; else it gives none.
std::optional<std::int64_t> iso8601_utc_ms(std::string_view text,
                                           std::optional<std::int32_t> offset_when_none = std::nullopt);

}  // namespace quillory
