#include "core/assets/bucket_assets.h"

#include <algorithm>
#include <string>

#include "core/library/library.h"
#include "core/assets/asset_row.h"
#include "core/assets/row_query.h"

namespace quillory {

namespace {

// A key's local days as one range of the live capture index.
constexpr std::string_view kBucketIdsInRange =
    "SELECT id FROM assets WHERE deleted_at IS NULL AND capture_time >= ?1 AND capture_time <= ?2 "
    "ORDER BY capture_time DESC, id ASC";

// Undated: no capture time, or one whose date cannot be formed, which lies outside the range
// of valid times (strftime is asked only about those).
constexpr std::string_view kUndatedIds =
    "SELECT id FROM assets WHERE deleted_at IS NULL AND (capture_time IS NULL OR "
    "((capture_time < ?1 OR capture_time > ?2) AND strftime('%Y', capture_time / 1000, 'unixepoch', ?3) IS NULL)) "
    "ORDER BY id ASC";

}  // namespace

Result<std::vector<Uuid>, LibraryError> bucket_asset_ids_load(const Library& library, BucketGranularity granularity,
                                                              std::string_view key, std::int32_t offset_minutes) {
  const std::string modifier = offset_modifier(offset_minutes);
  auto connection = library.pool.acquire();
  if (!connection) return make_unexpected(LibraryError(connection.error()));
  Result<db::Statement, LibraryError> statement = make_unexpected(LibraryError{});
  const LocalSpan valid = valid_unix_seconds(offset_minutes);
  if (key.empty()) {
    // A day's margin inside the valid times leaves the rows near their edges to strftime.
    statement = prepare_bound(**connection, kUndatedIds,
                              {first_ms_of_second(valid.first_second + 86400),
                               last_ms_of_second(valid.last_second - 86400), std::string_view(modifier)});
  } else {
    const ParsedKey parsed = bucket_key_span(granularity, key);
    if (parsed.kind == KeyParse::NamesNothing) return std::vector<Uuid>();
    if (parsed.kind == KeyParse::LeftToSql) {
      statement = prepare_bound(**connection, kBucketIdsBySql,
                                {granularity_pattern(granularity), std::string_view(modifier), key});
    } else {
      const std::int64_t shift = std::int64_t{offset_minutes} * 60;
      const std::int64_t first = std::max(parsed.span.first_second - shift, valid.first_second);
      const std::int64_t last = std::min(parsed.span.last_second - shift, valid.last_second);
      if (first > last) return std::vector<Uuid>();
      statement = prepare_bound(**connection, kBucketIdsInRange, {first_ms_of_second(first), last_ms_of_second(last)});
    }
  }
  if (!statement) return make_unexpected(statement.error());
  return asset_ids_decode(*statement);
}

}  // namespace quillory
