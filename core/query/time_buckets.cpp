/*
 * Groups the live assets into time buckets by local capture time, highest key first, each with its
 * full count and its best few samples. A load first scans the assets in capture order and does the
 * grouping and ranking in memory; when a row holds a value that the scan cannot order as SQL
 * would, the partial result is dropped and one SQL statement computes everything on the same
 * connection. Both ways must give the same keys, counts and sample order, so a change to the
 * ranking belongs in both. The finished buckets are then turned into JSON.
 */
#include "core/query/time_buckets.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "core/base/path_text.h"
#include "core/library/library.h"
#include "core/library/library_sql.h"
#include "core/query/column_read.h"
#include "core/query/query_error.h"
#include "core/query/row_query.h"

namespace quillory {

// dated_key is an SQL expression that may use ?1 and ?2; ?3 is the number of samples per bucket.
// The window functions put the bucket's full count on each of its rows before the rank filter cuts
// them, so a bucket of 500 assets still reports 500. Undated assets get the empty key, which the
// descending order puts last.
std::string bucket_statement(std::string_view dated_key) {
  return "WITH keyed AS (SELECT CASE WHEN capture_time IS NULL THEN '' ELSE " + std::string(dated_key) +
         " END AS bucket_key, id, favorite, rating, capture_time FROM assets WHERE deleted_at IS NULL), "
         "ranked AS (SELECT bucket_key, id, COUNT(*) OVER (PARTITION BY bucket_key) AS bucket_count, "
         "ROW_NUMBER() OVER (PARTITION BY bucket_key ORDER BY favorite DESC, (rating IS NULL) ASC, rating DESC, "
         "capture_time DESC, id ASC) AS rn FROM keyed) "
         "SELECT bucket_key, bucket_count, id AS sample_id FROM ranked WHERE rn <= ?3 ORDER BY bucket_key DESC, rn ASC";
}

// Built once and shared by later calls. The division turns milliseconds into whole seconds,
// dropping the remainder towards zero, so -500 becomes 0. COALESCE gives a time that strftime
// cannot format the empty key, so it lands in the same bucket as the undated assets.
const std::string& buckets_by_sql() {
  static const std::string statement =
      bucket_statement("COALESCE(strftime(?1, capture_time / 1000, 'unixepoch', ?2), '')");
  return statement;
}

namespace {

// The live capture index in its own order: dated rows newest first, ties by id, undated last.
constexpr std::string_view kBucketScan =
    "SELECT capture_time, id, favorite, rating FROM assets WHERE deleted_at IS NULL "
    "ORDER BY capture_time DESC, id ASC";

// A row's place among its bucket's samples. Rows arrive in capture-descending, id-ascending
// order, so the arrival position stands for the last two sort keys.
struct Candidate {
  std::optional<std::int64_t> favorite;  // NULL sorts below every number
  std::optional<std::int64_t> rating;
  std::uint64_t position = 0;
  std::string id;
};

// The in-memory twin of the ORDER BY in bucket_statement. An empty optional compares below every
// number, so a NULL favorite comes last as it does in SQL's descending order. A favorite of 1 with
// rating 3 goes before a favorite of 0 with rating 5, and an unrated row goes after the rated ones
// of equal favorite. Positions are unique within a scan, so two rows never tie.
bool ranks_before(const Candidate& a, const Candidate& b) {
  if (a.favorite != b.favorite) return a.favorite > b.favorite;
  if (a.rating.has_value() != b.rating.has_value()) return a.rating.has_value();
  if (a.rating != b.rating) return a.rating > b.rating;
  return a.position < b.position;
}

struct Accumulating {
  std::string key;
  // Counts every row of the bucket, also those that never become samples.
  std::uint64_t count = 0;
  std::vector<Candidate> samples;  // best first, at most kBucketSamples
};

// The bucket a scanned row belongs to, found without SQL for the usual years.
class BucketKeys {
 public:
  // The shift and the modifier carry the same offset for the two ways of forming a key: the shift
  // is added to seconds here, the modifier is handed to strftime. An offset of 120 minutes moves
  // 1704063600 (23:00 UTC on 31 December 2023) to 1704070800, which falls in January 2024.
  BucketKeys(db::Connection& connection, BucketGranularity granularity, std::int32_t offset_minutes)
      : connection_(connection),
        granularity_(granularity),
        shift_(std::int64_t{offset_minutes} * 60),
        modifier_(offset_modifier(offset_minutes)) {}

  // The key of a capture time (the empty key when SQL can form none).
  Result<std::string_view, LibraryError> key_of(std::int64_t capture_ms) {
    // The returned view points into this object and holds only until the next call, which may
    // replace the text behind it. The range check looks at the UTC seconds, before the shift,
    // because those are what strftime would receive.
    const std::int64_t seconds = seconds_of(capture_ms);
    const std::int64_t local = seconds + shift_;
    const bool valid = seconds >= kFirstValidSecond && seconds <= kLastValidSecond;
    // Rows come in capture order, so neighbours mostly share a bucket, and the last one found
    // answers them without computing a key again. Both of its bounds are inclusive.
    if (valid && current_ && local >= current_->first_second && local <= current_->last_second) {
      return current_->key;
    }
    if (std::optional<LocalBucket> bucket = valid ? local_bucket(granularity_, local) : std::nullopt) {
      current_ = std::move(*bucket);
      return current_->key;
    }
    // SQL gets the unshifted seconds, since its modifier adds the offset; passing the local ones
    // would apply it twice. The last usual bucket stays remembered.
    auto key = sql_key(seconds);
    if (!key) return make_unexpected(key.error());
    return std::string_view(unusual_ = std::move(*key));
  }

 private:
  Result<std::string, LibraryError> sql_key(std::int64_t seconds) {
    // Prepared on first need, so a scan with only usual times never pays for it, and then reused.
    if (!strftime_) {
      auto prepared = library_sql::prepare(connection_, "SELECT strftime(?1, ?2, 'unixepoch', ?3)");
      if (!prepared) return make_unexpected(prepared.error());
      strftime_.emplace(std::move(*prepared));
    }
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so the reset
    // must come before the bind.
    strftime_->reset();
    auto bound = library_sql::bind(*strftime_, std::vector<library_sql::SqlParam>{
                                                 granularity_pattern(granularity_), seconds, std::string_view(modifier_)});
    if (!bound) return make_unexpected(bound.error());
    auto row = library_sql::step(*strftime_);
    if (!row) return make_unexpected(row.error());
    return *row ? strftime_->column_text(0) : std::string();
  }

  db::Connection& connection_;
  BucketGranularity granularity_;
  std::int64_t shift_;
  std::string modifier_;
  std::optional<LocalBucket> current_;
  std::optional<db::Statement> strftime_;
  std::string unusual_;
};

// The column as an integer or none, each storage type asked once; false when it holds another
// kind of value.
bool integer_or_null(const db::Statement& statement, int index, std::optional<std::int64_t>& value) {
  const db::ColumnType type = statement.column_type(index);
  if (type == db::ColumnType::Null) {
    value.reset();
    return true;
  }
  if (type != db::ColumnType::Integer) return false;
  value = statement.column_int64(index);
  return true;
}

// The statement must still stand on the candidate's row, because the id is read from it here.
void offer(Accumulating& bucket, Candidate candidate, const db::Statement& statement) {
  ++bucket.count;
  auto& samples = bucket.samples;
  // A full list turns away a row that does not beat its worst sample, before the id text is
  // copied; the count has already been raised.
  if (samples.size() == kBucketSamples && !ranks_before(candidate, samples.back())) return;
  candidate.id = statement.column_text(1);
  // Insertion keeps the list best first. It may hold one sample too many for a moment, and the
  // last, now the worst, is dropped.
  const auto at = std::upper_bound(samples.begin(), samples.end(), candidate, ranks_before);
  samples.insert(at, std::move(candidate));
  if (samples.size() > kBucketSamples) samples.pop_back();
}

Result<std::vector<TimeBucket>, LibraryError> finish(std::vector<Accumulating> accumulated) {
  // Keys are unique by now, so the order has no ties; the empty key sorts last, as in the SQL
  // statement.
  std::sort(accumulated.begin(), accumulated.end(),
            [](const Accumulating& a, const Accumulating& b) { return a.key > b.key; });
  std::vector<TimeBucket> buckets;
  buckets.reserve(accumulated.size());
  for (Accumulating& bucket : accumulated) {
    TimeBucket out{std::move(bucket.key), bucket.count, {}};
    out.sample_asset_ids.reserve(bucket.samples.size());
    for (const Candidate& sample : bucket.samples) {
      // Only the samples that were kept are parsed; one malformed id among them fails the whole
      // load.
      std::optional<Uuid> id = Uuid::parse(sample.id);
      if (!id) return make_unexpected(invalid_data("bucket sample id " + utf8_lossy(sample.id) + " is not a UUID"));
      out.sample_asset_ids.push_back(*id);
    }
    buckets.push_back(std::move(out));
  }
  return buckets;
}

// None when a row holds a value of unusual storage (a capture time, favourite or rating that is
// not an integer), whose order only SQL knows.
Result<std::optional<std::vector<TimeBucket>>, LibraryError> scan_buckets(db::Connection& connection,
                                                                         BucketGranularity granularity,
                                                                         std::int32_t offset_minutes) {
  auto statement = library_sql::prepare(connection, kBucketScan);
  if (!statement) return make_unexpected(statement.error());
  BucketKeys keys(connection, granularity, offset_minutes);
  std::vector<Accumulating> accumulated;
  std::unordered_map<std::string, std::size_t> by_key;
  std::size_t current = 0;  // an index: the list grows while the scan runs
  for (std::uint64_t position = 0;; ++position) {
    auto more = library_sql::step(*statement);
    if (!more) return make_unexpected(more.error());
    if (!*more) break;
    std::optional<std::int64_t> capture_time;
    Candidate candidate{{}, {}, position, {}};
    if (!integer_or_null(*statement, 0, capture_time) || !integer_or_null(*statement, 2, candidate.favorite) ||
        !integer_or_null(*statement, 3, candidate.rating)) {
      // The empty optional means "ask SQL" and is not an error. A rating stored as 4.5, for
      // example, ends the scan here and discards what was gathered.
      return std::optional<std::vector<TimeBucket>>();
    }
    // Stays empty for an undated row, which so shares its bucket with dated rows whose key could
    // not be formed.
    std::string_view key;
    if (capture_time) {
      auto found = keys.key_of(*capture_time);
      if (!found) return make_unexpected(found.error());
      key = *found;
    }
    // The map is consulted only when the key differs from the previous row's. The emptiness test
    // must come first, since there is no current bucket before the first row.
    if (accumulated.empty() || accumulated[current].key != key) {
      // The list's size before the push is the index the new bucket will get; a key seen earlier
      // keeps its old index.
      auto [slot, added] = by_key.try_emplace(std::string(key), accumulated.size());
      if (added) accumulated.push_back(Accumulating{std::string(key), 0, {}});
      current = slot->second;
    }
    offer(accumulated[current], std::move(candidate), *statement);
  }
  auto buckets = finish(std::move(accumulated));
  if (!buckets) return make_unexpected(buckets.error());
  return std::optional<std::vector<TimeBucket>>(std::move(*buckets));
}

Result<std::vector<TimeBucket>, LibraryError> buckets_read_by_sql(db::Connection& connection,
                                                            BucketGranularity granularity,
                                                            std::int32_t offset_minutes) {
  const std::string modifier = offset_modifier(offset_minutes);
  auto statement = prepare_bound(connection, buckets_by_sql(),
                                 {granularity_pattern(granularity), std::string_view(modifier), kBucketSamples});
  if (!statement) return make_unexpected(statement.error());
  return bucket_row_decode(*statement);
}

}  // namespace

Result<std::vector<TimeBucket>, LibraryError> time_buckets_load(const Library& library, BucketGranularity granularity,
                                                                std::int32_t offset_minutes) {
  auto connection = library.pool.acquire();
  if (!connection) return make_unexpected(LibraryError(connection.error()));
  auto scanned = scan_buckets(**connection, granularity, offset_minutes);
  if (!scanned) return make_unexpected(scanned.error());
  // A library without assets gives an empty list inside a filled optional, so it returns here too
  // and does not run the SQL.
  if (*scanned) return std::move(**scanned);
  return buckets_read_by_sql(**connection, granularity, offset_minutes);
}

// Rows must arrive grouped by key and best sample first, because a new bucket starts whenever the
// key differs from the last one. Rows (B, 7, x), (B, 7, y), (A, 1, z) give bucket B with count 7
// and samples x and y, then A with count 1 and sample z.
Result<std::vector<TimeBucket>, LibraryError> bucket_row_decode(db::Statement& statement) {
  std::vector<TimeBucket> buckets;
  for (;;) {
    auto more = library_sql::step(statement);
    if (!more) return make_unexpected(more.error());
    if (!*more) return buckets;
    auto key = read_text(statement, 0);
    if (!key) return make_unexpected(key.error());
    auto sample_text = read_text(statement, 2);
    if (!sample_text) return make_unexpected(sample_text.error());
    std::optional<Uuid> sample = Uuid::parse(*sample_text);
    if (!sample) return make_unexpected(invalid_data("bucket sample id " + *sample_text + " is not a UUID"));
    if (buckets.empty() || buckets.back().key != *key) {
      auto count = read_int(statement, 1);
      if (!count) return make_unexpected(count.error());
      buckets.push_back(TimeBucket{std::move(*key), library_sql::read_unsigned(*count), {}});
    }
    buckets.back().sample_asset_ids.push_back(*sample);
  }
}

Json time_bucket_json(const TimeBucket& bucket) {
  Json samples = Json::array();
  for (const Uuid& id : bucket.sample_asset_ids) samples.push_back(id.to_string());
  Json out = Json::object();
  out["key"] = bucket.key;
  out["count"] = bucket.count;
  out["sample_asset_ids"] = std::move(samples);
  return out;
}

Json buckets_page_json(const BucketsPage& page) {
  // Starts as an array, so a page without buckets still carries an empty list.
  Json buckets = Json::array();
  for (const TimeBucket& bucket : page.buckets) buckets.push_back(time_bucket_json(bucket));
  Json out = Json::object();
  out["buckets"] = std::move(buckets);
  out["thumbs"] = thumb_map_json(page.thumbs);
  return out;
}

}  // namespace quillory
