#pragma once
// Every live asset of one bucket, as the interface asks when the user opens it: dated buckets
// newest capture first (ties by id), the undated bucket (empty key) by id. A key names exactly
// the assets that the buckets view counts under it.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/library/library_error.h"
#include "core/assets/local_dates.h"

namespace quillory {

struct Library;

// The contents of a dated key in SQL's own terms: ?1 pattern, ?2 offset modifier, ?3 key.
inline constexpr std::string_view kBucketIdsBySql =
    "SELECT id FROM assets WHERE deleted_at IS NULL AND capture_time IS NOT NULL "
    "AND strftime(?1, capture_time / 1000, 'unixepoch', ?2) = ?3 ORDER BY capture_time DESC, id ASC";

Result<std::vector<Uuid>, LibraryError> bucket_asset_ids_load(const Library& library, BucketGranularity granularity,
                                                              std::string_view key, std::int32_t offset_minutes);

}  // namespace quillory
