#include "core/assets/time_buckets.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "core/assets/asset_row.h"
#include "core/assets/bucket_scan.h"
#include "core/assets/column_read.h"
#include "core/assets/generation_cache.h"
#include "core/assets/assets.h"
#include "core/assets/snapshot_workers.h"
#include "core/compute/compute_pools.h"
#include "core/library/library.h"
#include "core/library/library_sql.h"

namespace quillory {

std::string bucket_statement(std::string_view dated_key) {
  return "WITH keyed AS (SELECT CASE WHEN capture_time IS NULL THEN '' ELSE " + std::string(dated_key) +
         " END AS bucket_key, id, favorite, rating, capture_time FROM assets WHERE deleted_at IS NULL), "
         "ranked AS (SELECT bucket_key, id, COUNT(*) OVER (PARTITION BY bucket_key) AS bucket_count, "
         "ROW_NUMBER() OVER (PARTITION BY bucket_key ORDER BY favorite DESC, (rating IS NULL) ASC, rating DESC, "
         "capture_time DESC, id ASC) AS rn FROM keyed) "
         "SELECT bucket_key, bucket_count, id AS sample_id FROM ranked WHERE rn <= ?3 ORDER BY bucket_key DESC, rn ASC";
}

const std::string& buckets_by_sql() {
  static const std::string statement =
      bucket_statement("COALESCE(strftime(?1, capture_time / 1000, 'unixepoch', ?2), '')");
  return statement;
}

namespace {

// The scan's parts go to up to this many connections at once, each walking a few ranges at a
// time so that a busy stretch of years does not hold the others back.
constexpr unsigned kMaxWorkers = 4;
constexpr std::size_t kRangesPerWorker = 8;
// A part's rows are numbered from its index shifted by this, keeping the index order across parts.
constexpr int kPartPositionShift = 40;

struct Worker {
  db::PooledConnection connection;
  std::unique_ptr<BucketScanner> scanner;
  std::span<const Uuid> samples;  // whose thumbnails this worker looks up
  ThumbMap thumbs;
  bool unusual = false;
  std::optional<LibraryError> error;
};

// The parts still to scan, handed out one at a time; `stop` ends every worker's scanning.
struct PartQueue {
  const std::vector<CapturePart>& parts;
  std::vector<std::vector<BucketTally>>& tallies;
  std::atomic<std::size_t> next{0};
  void stop() { next = parts.size(); }
};

void scan_parts(Worker& worker, PartQueue& queue) {
  for (;;) {
    const std::size_t index = queue.next.fetch_add(1);
    if (index >= queue.parts.size()) return;
    auto scanned = worker.scanner->scan(queue.parts[index], std::uint64_t{index} << kPartPositionShift,
                                        queue.tallies[index]);
    if (!scanned || !*scanned) {
      if (!scanned) worker.error = scanned.error();
      worker.unusual = scanned.has_value();
      queue.stop();
      return;
    }
  }
}

void look_up_thumbs(Worker& worker, const std::filesystem::path& root) {
  auto thumbs = thumbs_for_assets(*worker.connection, root, worker.samples);
  if (!thumbs) {
    worker.error = thumbs.error();
    return;
  }
  worker.thumbs = std::move(*thumbs);
}

std::optional<LibraryError> first_error(const std::vector<Worker>& workers) {
  for (const Worker& worker : workers) {
    if (worker.error) return worker.error;
  }
  return std::nullopt;
}

// A worker's connection with a read transaction begun, at the catalogue generation it sees.
Result<std::int64_t, LibraryError> begin_snapshot(db::Connection& connection) {
  if (auto begun = library_sql::check(connection.execute("BEGIN")); !begun) return make_unexpected(begun.error());
  return catalog_generation(connection);
}

// Connections beside the caller's that read the same snapshot: as many as the profile gives the
// work a user waits for, not the machine's every thread.
std::vector<db::PooledConnection> extra_connections(const Library& library, std::int64_t generation) {
  const unsigned wanted = std::min(kMaxWorkers, std::max(1u, compute_budget().foreground_threads)) - 1;
  return snapshot_connections(library.pool, wanted, generation,
                              [](db::Connection& connection) { return catalog_generation(connection); });
}

// The buckets statement in SQL's own terms, for catalogues with values of unusual storage.
Result<std::vector<TimeBucket>, LibraryError> buckets_read_by_sql(db::Connection& connection,
                                                                  BucketGranularity granularity,
                                                                  std::int32_t offset_minutes) {
  const std::string modifier = offset_modifier(offset_minutes);
  auto statement = prepare_bound(connection, buckets_by_sql(),
                                 {granularity_pattern(granularity), std::string_view(modifier), kBucketSamples});
  if (!statement) return make_unexpected(statement.error());
  return bucket_row_decode(*statement);
}

std::vector<Uuid> all_samples(const std::vector<TimeBucket>& buckets) {
  std::vector<Uuid> samples;
  for (const TimeBucket& bucket : buckets) {
    samples.insert(samples.end(), bucket.sample_asset_ids.begin(), bucket.sample_asset_ids.end());
  }
  return samples;
}

// The samples' thumbnails, each worker looking up one stretch of the ids in order (neighbouring
// ids share index pages), the maps then laid end to end.
Result<ThumbMap, LibraryError> sample_thumbs(std::vector<Worker>& workers, const std::vector<TimeBucket>& buckets,
                                             const std::filesystem::path& root) {
  std::vector<Uuid> samples = all_samples(buckets);
  std::sort(samples.begin(), samples.end());
  samples.erase(std::unique(samples.begin(), samples.end()), samples.end());
  const std::size_t share = (samples.size() + workers.size() - 1) / workers.size();
  for (std::size_t i = 0; i < workers.size(); ++i) {
    const std::size_t first = std::min(samples.size(), i * share);
    workers[i].samples = std::span(samples).subspan(first, std::min(share, samples.size() - first));
  }
  run_on_threads(workers.size(), [&](std::size_t i) { look_up_thumbs(workers[i], root); });
  if (auto error = first_error(workers)) return make_unexpected(*error);
  ThumbMap thumbs = std::move(workers.front().thumbs);
  for (std::size_t i = 1; i < workers.size(); ++i) {
    ThumbMap& later = workers[i].thumbs;
    while (!later.empty()) thumbs.insert(thumbs.end(), later.extract(later.begin()));
  }
  return thumbs;
}

Result<BucketsRead, LibraryError> read_on(std::vector<Worker>& workers, const Library& library,
                                          BucketGranularity granularity, std::int32_t offset_minutes,
                                          bool with_thumbs, std::int64_t generation) {
  db::Connection& first = *workers.front().connection;
  auto parts = capture_parts(first, workers.size() * kRangesPerWorker, granularity, offset_minutes);
  if (!parts) return make_unexpected(parts.error());
  std::vector<std::vector<BucketTally>> tallies(parts->size());
  PartQueue queue{*parts, tallies};
  for (Worker& worker : workers) {
    worker.scanner = std::make_unique<BucketScanner>(*worker.connection, granularity, offset_minutes);
  }
  run_on_threads(workers.size(), [&](std::size_t i) { scan_parts(workers[i], queue); });
  if (auto error = first_error(workers)) return make_unexpected(*error);
  const bool unusual = std::any_of(workers.begin(), workers.end(), [](const Worker& w) { return w.unusual; });
  auto buckets = unusual ? buckets_read_by_sql(first, granularity, offset_minutes)
                         : bucket_tallies_join(std::move(tallies));
  if (!buckets) return make_unexpected(buckets.error());
  ThumbMap thumbs;
  if (with_thumbs) {
    auto found = sample_thumbs(workers, *buckets, library.root);
    if (!found) return make_unexpected(found.error());
    thumbs = std::move(*found);
  }
  return BucketsRead{std::move(*buckets), std::move(thumbs), generation};
}

}  // namespace

Result<BucketsRead, LibraryError> buckets_read(const Library& library, BucketGranularity granularity,
                                               std::int32_t offset_minutes, bool with_thumbs) {
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto generation = begin_snapshot(**connection);
  if (!generation) return make_unexpected(generation.error());
  std::vector<Worker> workers;
  workers.push_back(Worker{std::move(*connection), nullptr, {}, {}, false, std::nullopt});
  for (db::PooledConnection& extra : extra_connections(library, *generation)) {
    workers.push_back(Worker{std::move(extra), nullptr, {}, {}, false, std::nullopt});
  }
  auto read = read_on(workers, library, granularity, offset_minutes, with_thumbs, *generation);
  // Read-only snapshots: ending them changes nothing.
  for (Worker& worker : workers) (void)worker.connection->execute("ROLLBACK");
  return read;
}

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

namespace {

Json time_bucket_json(const TimeBucket& bucket) {
  Json samples = Json::array();
  for (const Uuid& id : bucket.sample_asset_ids) samples.push_back(id.to_string());
  Json out = Json::object();
  out["key"] = bucket.key;
  out["count"] = bucket.count;
  out["sample_asset_ids"] = std::move(samples);
  return out;
}

}  // namespace

Json buckets_page_json(const BucketsPage& page) {
  Json buckets = Json::array();
  for (const TimeBucket& bucket : page.buckets) buckets.push_back(time_bucket_json(bucket));
  Json out = Json::object();
  out["buckets"] = std::move(buckets);
  out["thumbs"] = thumb_map_json(page.thumbs);
  return out;
}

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
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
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
