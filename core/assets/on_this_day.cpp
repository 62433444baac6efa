/*
 * Finds the assets captured on one month and day of earlier years, in one of two ways. The
 * earliest and latest live capture times are read first. When both are integers within the years
 * 0001 to 9999, the years between them are walked from the newest down, each as one range of
 * capture times, until the limit is reached. Otherwise a single query compares the dates inside
 * SQL. Both ways append to the same result through one gathering function, and the page writer
 * turns that result into JSON.
 */
#include "core/assets/on_this_day.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <optional>

#include "core/library/library.h"
#include "core/assets/column_read.h"
#include "core/assets/asset_row.h"
#include "core/assets/local_dates.h"
#include "core/assets/assets.h"
#include "core/library/library_sql.h"

namespace quillory {

namespace {

// The offset modifier ?1 stands in the column list, so every statement built here must bind it,
// even one whose condition compares plain capture times.
std::string with_year(std::string_view condition, std::string_view tail) {
  std::string sql = "SELECT ";
  sql += kAssetRowColumns;
  sql += ", CAST(strftime('%Y', a.capture_time / 1000, 'unixepoch', ?1) AS INTEGER) AS capture_year FROM assets a ";
  sql += condition;
  sql += tail;
  return sql;
}

const std::string kBySql = with_year(
    "WHERE a.deleted_at IS NULL AND a.capture_time IS NOT NULL "
    "AND strftime('%m-%d', a.capture_time / 1000, 'unixepoch', ?1) = ?2 "
    "AND CAST(strftime('%Y', a.capture_time / 1000, 'unixepoch', ?1) AS INTEGER) < ?3 ",
    "ORDER BY capture_year DESC, a.capture_time ASC, a.id ASC LIMIT ?4");

// One local day as a range of the live capture index.
const std::string kOneDay = with_year("WHERE a.deleted_at IS NULL AND a.capture_time >= ?2 AND a.capture_time <= ?3 ",
                                      "ORDER BY a.capture_time ASC, a.id ASC LIMIT ?4");

// The live capture times at both ends: none when nothing is dated, unusual when either end is
// not an integer (a text sorts above every number) or lies beyond the usual years.
struct CaptureYears {
  bool unusual = false;
  // Both years are none, with unusual false, when no live asset is dated.
  std::optional<std::int64_t> first_year;
  std::optional<std::int64_t> last_year;
};

// The year of a local second within the years 0001 to 9999.
std::optional<std::int64_t> local_year(std::int64_t capture_ms, std::int64_t shift) {
  const std::int64_t seconds = seconds_of(capture_ms);
  // The second must be valid before the shift too: with a negative offset, one just past the end
  // would move back into year 9999, though SQL has no date for it.
  if (seconds < kFirstValidSecond || seconds > kLastValidSecond) return std::nullopt;
  const std::optional<LocalBucket> bucket = local_bucket(BucketGranularity::Year, seconds + shift);
  if (!bucket) return std::nullopt;
  // The bucket starts at midnight on January 1, so this division is exact for years before 1970 as
  // well.
  return civil_from_days(bucket->first_second / 86400).year;
}

// The outer SELECT has no FROM and so gives one row even for an empty catalogue. A null in its
// first column therefore means that nothing is dated.
Result<CaptureYears, LibraryError> capture_years(db::Connection& connection, std::int64_t shift) {
  auto statement = library_sql::prepare(
      connection,
      "SELECT (SELECT capture_time FROM assets WHERE deleted_at IS NULL AND capture_time IS NOT NULL "
      "ORDER BY capture_time ASC LIMIT 1), "
      "(SELECT capture_time FROM assets WHERE deleted_at IS NULL AND capture_time IS NOT NULL "
      "ORDER BY capture_time DESC LIMIT 1)");
  if (!statement) return make_unexpected(statement.error());
  auto row = library_sql::step(*statement);
  if (!row) return make_unexpected(row.error());
  CaptureYears years;
  if (statement->column_is_null(0)) return years;
  if (statement->column_type(0) != db::ColumnType::Integer || statement->column_type(1) != db::ColumnType::Integer) {
    years.unusual = true;
    return years;
  }
  years.first_year = local_year(statement->column_int64(0), shift);
  years.last_year = local_year(statement->column_int64(1), shift);
  years.unusual = !years.first_year || !years.last_year;
  return years;
}

// Appends to what is already gathered, so it can run once per year on the same result. Rows and
// years grow together, and the same index in both refers to the same asset.
Status<LibraryError> gather_memories(db::Statement& statement, MemoriesRows& into) {
  GatheredRows gathered;
  if (auto read = gather_asset_rows(statement, gathered, "capture_year"); !read) return read;
  for (std::size_t i = 0; i < gathered.rows.size(); ++i) {
    into.rows.push_back(std::move(gathered.rows[i]));
    const std::int64_t year = gathered.times[i].second;
    // A year too large for 32 bits is recorded as 0 instead of wrapping to some other year.
    const bool fits = year >= std::numeric_limits<std::int32_t>::min() && year <= std::numeric_limits<std::int32_t>::max();
    into.capture_years.emplace_back(std::move(gathered.times[i].first), fits ? static_cast<std::int32_t>(year) : 0);
  }
  return {};
}

}  // namespace

// The view points into a string at namespace scope, so it does not depend on any caller's data.
std::string_view on_this_day_by_sql() { return kBySql; }

namespace {

// Month 1 to 12 first, then day 1 to 31; no calendar check (February 31 matches nothing).
Status<LibraryError> month_day_check(std::uint32_t month, std::uint32_t day) {
  if (month < 1 || month > 12) return make_unexpected(invalid_input("month must be 1..=12, got " + std::to_string(month)));
  if (day < 1 || day > 31) return make_unexpected(invalid_input("day must be 1..=31, got " + std::to_string(day)));
  return {};
}

}  // namespace

Result<MemoriesRows, LibraryError> on_this_day_load(const Library& library, std::int32_t offset_minutes,
                                                    std::uint32_t month, std::uint32_t day, std::int32_t before_year,
                                                    std::uint32_t limit) {
  // Runs before a connection is taken. The year walk also relies on it, because the month goes on
  // to index the table of month lengths.
  if (auto checked = month_day_check(month, day); !checked) return make_unexpected(checked.error());
  limit = std::clamp<std::uint32_t>(limit, 1, kMemoriesLimit);
  const std::string modifier = offset_modifier(offset_minutes);
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  MemoriesRows memories;

  // Local seconds are Unix seconds plus this shift, so going back to Unix seconds subtracts it.
  const std::int64_t shift = std::int64_t{offset_minutes} * 60;
  auto years = capture_years(**connection, shift);
  if (!years) return make_unexpected(years.error());
  if (years->unusual) {
    std::array<char, 8> day_text{};
    std::snprintf(day_text.data(), day_text.size(), "%02u-%02u", month, day);
    auto statement = prepare_bound(**connection, kBySql,
                                   {std::string_view(modifier), std::string_view(day_text.data()),
                                    std::int64_t{before_year}, std::int64_t{limit}});
    if (!statement) return make_unexpected(statement.error());
    if (auto read = gather_memories(*statement, memories); !read) return make_unexpected(read.error());
    return memories;
  }
  // Without a dated asset there are no years to walk, and the result stays empty.
  if (!years->first_year) return memories;

  auto statement = library_sql::prepare(**connection, kOneDay);
  if (!statement) return make_unexpected(statement.error());
  const LocalSpan valid = valid_unix_seconds(offset_minutes);
  // Starts at the newest year that has captures and lies before the given one: with captures from
  // 2015 to 2024 and before_year 2024, it walks 2023 down to 2015. Widening before the subtraction
  // keeps the smallest 32-bit year from overflowing.
  for (std::int64_t year = std::min<std::int64_t>(*years->last_year, std::int64_t{before_year} - 1);
       year >= *years->first_year && memories.rows.size() < limit; --year) {
    // February 29 is skipped in common years; the day arithmetic would otherwise carry it on to
    // March 1.
    if (day > days_in_month(year, month)) continue;
    const std::int64_t local = days_from_civil({year, month, day}) * 86400;
    // At offset 120 the shift is 7200, so local 1970-01-02, which starts at 86400, covers the Unix
    // seconds 79200 to 165599. The clamp drops seconds for which SQL has no date.
    const std::int64_t first = std::max(local - shift, valid.first_second);
    const std::int64_t last = std::min(local + 86399 - shift, valid.last_second);
    // The clamp can leave nothing, as for 9999-12-31 at offset -1440, whose first second falls
    // after the last valid one.
    if (first > last) continue;
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    statement->reset();
    // The seconds are widened to milliseconds, so the whole last second is included. The row limit
    // is what remains of the total, at least 1 by the loop's condition.
    auto bound = library_sql::bind(*statement, std::vector<library_sql::SqlParam>{
                                                 std::string_view(modifier), first_ms_of_second(first),
                                                 last_ms_of_second(last),
                                                 std::int64_t{limit} - static_cast<std::int64_t>(memories.rows.size())});
    if (!bound) return make_unexpected(bound.error());
    if (auto read = gather_memories(*statement, memories); !read) return make_unexpected(read.error());
  }
  return memories;
}

Json memories_page_json(const MemoriesPage& page) {
  Json years = Json::object();
  // An asset is captured in one year only, so its id comes up once and can be appended without a
  // search for duplicates.
  for (const auto& [id, year] : page.memories.capture_years) json_append_unique(years, id, year);
  Json out = Json::object();
  out["rows"] = asset_rows_json(page.memories.rows);
  out["thumbs"] = thumb_map_json(page.thumbs);
  out["capture_year_by_id"] = std::move(years);
  return out;
}

}  // namespace quillory
