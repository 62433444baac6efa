#pragma once
// The dated grid's year, month and day buckets in the viewer's time zone: each bucket's count
// and up to 12 sample assets (favourites first, then rated before unrated, higher rating, later
// capture, lower id), newest bucket first and the undated bucket (empty key) last. A capture
// time whose date cannot be formed (out of the calendar's range) counts as undated, so one bad
// row never fails the view.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/assets/local_dates.h"
#include "core/assets/thumb_records.h"
#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/statement.h"
#include "core/library/library_error.h"

namespace quillory {

struct Library;

inline constexpr std::int64_t kBucketSamples = 12;

struct TimeBucket {
  std::string key;
  std::uint64_t count = 0;
  std::vector<Uuid> sample_asset_ids;
  bool operator==(const TimeBucket&) const = default;
};

struct BucketsPage {
  std::vector<TimeBucket> buckets;
  ThumbMap thumbs;  // of every sample
};

// The bucket statement in SQL's own terms (one window pass) around an expression of the key of
// a dated row: ?1 pattern, ?2 offset modifier, ?3 sample count.
std::string bucket_statement(std::string_view dated_key);
// That statement with undated rows for keys it cannot form: the form the scan falls back to when
// a row holds values of unusual storage.
const std::string& buckets_by_sql();

// The buckets, with their samples' thumbnails when asked, and the catalogue generation they
// were read at: ordered passes over parts of the live capture index on a few connections that
// all read one snapshot of the catalogue, keys formed here and samples ranked as rows go.
struct BucketsRead {
  std::vector<TimeBucket> buckets;
  ThumbMap thumbs;
  std::int64_t generation = 0;
};
Result<BucketsRead, LibraryError> buckets_read(const Library& library, BucketGranularity granularity,
                                               std::int32_t offset_minutes, bool with_thumbs);

// Decodes the rows (bucket_key, bucket_count, sample_id) of a bucket statement.
Result<std::vector<TimeBucket>, LibraryError> bucket_row_decode(db::Statement& statement);

// The buckets with their samples' thumbnails, kept per granularity and offset until the
// catalogue changes.
Result<std::shared_ptr<const BucketsPage>, LibraryError> buckets_page_load(const Library& library,
                                                                          BucketGranularity granularity,
                                                                          std::int32_t offset_minutes);

// The page as a screen that shows only some buckets needs it: every bucket's key and count, the
// samples only of the buckets named in `sample_keys` (the others have none) and the thumbnails
// of those samples. A million assets make 7 300 day buckets, whose samples and thumbnails are
// tens of megabytes: the screen asks for the few dozen it draws. The buckets are kept as above;
// the thumbnails are looked up for the named buckets' samples only.
Result<BucketsPage, LibraryError> buckets_page_sampled_load(const Library& library, BucketGranularity granularity,
                                                            std::int32_t offset_minutes,
                                                            std::span<const std::string> sample_keys);

Json buckets_page_json(const BucketsPage& page);

// Every live asset of one bucket, as the interface asks when the user opens it: dated buckets
// newest capture first (ties by id), the undated bucket (empty key) by id. A key names exactly
// the assets that the buckets view counts under it.

// The contents of a dated key in SQL's own terms: ?1 pattern, ?2 offset modifier, ?3 key.
inline constexpr std::string_view kBucketIdsBySql =
    "SELECT id FROM assets WHERE deleted_at IS NULL AND capture_time IS NOT NULL "
    "AND strftime(?1, capture_time / 1000, 'unixepoch', ?2) = ?3 ORDER BY capture_time DESC, id ASC";

Result<std::vector<Uuid>, LibraryError> bucket_asset_ids_load(const Library& library, BucketGranularity granularity,
                                                              std::string_view key, std::int32_t offset_minutes);

}  // namespace quillory
