#pragma once
// Calendar dates of capture times in the viewer's time zone, exactly as the catalogue's
// strftime(pattern, capture_time / 1000, 'unixepoch', '<offset> minutes') gives them, computed
// here for the years 0001 to 9999 so that a scan need not call into SQL per row. Times outside
// those years are left to SQL (`LocalDate` answers none for them).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

enum class BucketGranularity { Year, Month, Day };
// The names the interface gives the granularities, in the enumeration's order.
inline constexpr std::array<std::string_view, 3> kBucketGranularityNames = {"year", "month", "day"};

// "%Y", "%Y-%m" or "%Y-%m-%d".
std::string_view granularity_pattern(BucketGranularity granularity);
// The offset as SQL's date modifier: the sign always written, "+0 minutes" for zero.
std::string offset_modifier(std::int32_t offset_minutes);

// Unix seconds as SQL's integer division of the milliseconds gives them (toward zero).
constexpr std::int64_t seconds_of(std::int64_t capture_ms) { return capture_ms / 1000; }
// The capture times, in ms, whose seconds lie in [first, last].
std::int64_t first_ms_of_second(std::int64_t second);
std::int64_t last_ms_of_second(std::int64_t second);

struct CivilDate {
  std::int64_t year = 0;
  unsigned month = 1;  // 1..12
  unsigned day = 1;    // 1..31
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t days_from_civil(const CivilDate& date);
CivilDate civil_from_days(std::int64_t days);
unsigned days_in_month(std::int64_t year, unsigned month);

// Local seconds (Unix seconds shifted by the offset) of the years 0001 to 9999.
inline constexpr std::int64_t kFirstLocalSecond = -62135596800;  // 0001-01-01 00:00:00
inline constexpr std::int64_t kLastLocalSecond = 253402300799;   // 9999-12-31 23:59:59

// The bucket of one local second: its key and the local seconds it spans.
struct LocalBucket {
  std::string key;
  std::int64_t first_second = 0;
  std::int64_t last_second = 0;
};
// None outside the years 0001 to 9999.
std::optional<LocalBucket> local_bucket(BucketGranularity granularity, std::int64_t local_second);

// The local seconds that a key of the granularity names: none when the text is not a key that
// the pattern writes for the years 0001 to 9999 (so a key of another granularity names nothing
// here; "0000" and other years are for SQL to judge).
struct LocalSpan {
  std::int64_t first_second = 0;
  std::int64_t last_second = 0;
};
enum class KeyParse { Span, NamesNothing, LeftToSql };
struct ParsedKey {
  KeyParse kind = KeyParse::NamesNothing;
  LocalSpan span;
};
ParsedKey bucket_key_span(BucketGranularity granularity, std::string_view key);

// SQL's julian days run from -4713-11-24 to 9999-12-31 23:59:59.999: a Unix second outside these
// has no date, nor has one that the offset moves outside them.
inline constexpr std::int64_t kFirstValidSecond = -210866760000;
inline constexpr std::int64_t kLastValidSecond = 253402300799;

// Unix seconds for which SQL's unixepoch date with this offset exists at all; outside them its
// strftime answers NULL.
LocalSpan valid_unix_seconds(std::int32_t offset_minutes);

}  // namespace quillory
