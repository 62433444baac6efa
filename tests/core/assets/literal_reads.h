#pragma once
// The catalogue reads in their first, plain form: one statement per request, written straight
// from the orders they answer. The program reads with statements that walk its indexes; tests
// prove both give the same rows and benchmarks measure one beside the other.
#include <string>
#include <string_view>

#include "core/assets/asset_row.h"
#include "core/assets/time_buckets.h"
#include "core/assets/on_this_day.h"

namespace quillory::literal_reads {

inline std::string select_rows(std::string_view extra, std::string_view where, std::string_view order_limit) {
  return "SELECT " + std::string(kAssetRowColumns) + std::string(extra) + " FROM assets a WHERE " +
         std::string(where) + " ORDER BY " + std::string(order_limit);
}

// All assets: ?1 limit; dated cursor ?1 time, ?2 id, ?3 limit; undated cursor ?1 id, ?2 limit.
inline const std::string kPageFirst =
    select_rows("", "a.deleted_at IS NULL", "a.capture_time IS NULL, a.capture_time DESC, a.id ASC LIMIT ?1");
inline const std::string kPageDated = select_rows(
    "",
    "a.deleted_at IS NULL AND ((a.capture_time IS NOT NULL AND a.capture_time < ?1) OR "
    "(a.capture_time = ?1 AND a.id > ?2) OR a.capture_time IS NULL)",
    "a.capture_time IS NULL, a.capture_time DESC, a.id ASC LIMIT ?3");
inline const std::string kPageUndated =
    select_rows("", "a.deleted_at IS NULL AND a.capture_time IS NULL AND a.id > ?1", "a.id ASC LIMIT ?2");

// Recents and trash: ?1 limit; cursor ?1 time, ?2 id, ?3 limit.
inline const std::string kRecentsFirst =
    select_rows(", a.imported_at", "a.deleted_at IS NULL", "a.imported_at DESC, a.id ASC LIMIT ?1");
inline const std::string kRecentsAfter =
    select_rows(", a.imported_at",
                "a.deleted_at IS NULL AND ((a.imported_at < ?1) OR (a.imported_at = ?1 AND a.id > ?2))",
                "a.imported_at DESC, a.id ASC LIMIT ?3");
inline const std::string kTrashFirst =
    select_rows(", a.deleted_at", "a.deleted_at IS NOT NULL", "a.deleted_at DESC, a.id ASC LIMIT ?1");
inline const std::string kTrashAfter =
    select_rows(", a.deleted_at",
                "a.deleted_at IS NOT NULL AND ((a.deleted_at < ?1) OR (a.deleted_at = ?1 AND a.id > ?2))",
                "a.deleted_at DESC, a.id ASC LIMIT ?3");

// Buckets: ?1 pattern, ?2 offset modifier, ?3 samples per bucket.
inline const std::string kBuckets = bucket_statement("strftime(?1, capture_time / 1000, 'unixepoch', ?2)");

// Bucket contents (?1 pattern, ?2 offset modifier, ?3 key) and memories (?1 offset modifier,
// ?2 "MM-DD", ?3 before year, ?4 limit): the program keeps these plain forms for rare times.
inline constexpr std::string_view kBucketIds = kBucketIdsBySql;
inline constexpr std::string_view kUndatedIds =
    "SELECT id FROM assets WHERE deleted_at IS NULL AND capture_time IS NULL ORDER BY id ASC";
inline std::string_view on_this_day() { return on_this_day_by_sql(); }

}  // namespace quillory::literal_reads
