// The catalogue reads on a generated library of 1 000 000 assets over 20 years, each beside the
// plain statement it replaces: p50 and p99 per call in ms as counters. The buckets are read on a
// few threads, so their CPU column is the whole process's. The catalogue is made
// once in $QUILLORY_BENCH_DIR (default /tmp) and reused by later runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/library/catalog.h"
#include "core/library/device_context.h"
#include "core/library/library.h"
#include "core/library/library_open.h"
#include "core/library/library_sql.h"
#include "core/assets/asset_pages.h"
#include "core/assets/asset_view.h"
#include "core/assets/time_buckets.h"
#include "core/assets/on_this_day.h"
#include "core/assets/page_cursor.h"
#include "core/assets/asset_row.h"
#include "bench/support/call_percentiles.h"
#include "bench/support/generated_library.h"
#include "tests/core/assets/catalogue_generator.h"
#include "tests/core/assets/literal_reads.h"

namespace quillory {
namespace {

using Params = std::vector<library_sql::SqlParam>;

struct Bench {
  std::shared_ptr<Library> library;
  std::string half_time_cursor;  // the all-assets cursor halfway down
  std::string half_recents_cursor;
  std::string busy_day;    // the day bucket with the most assets
  std::string busy_month;
  std::vector<Uuid> ids;   // assets whose details are read
};

std::string first_text(db::Connection& connection, const std::string& sql) {
  auto statement = connection.prepare(sql).value();
  return statement.step().value() ? statement.column_text(0) : std::string();
}

Bench& bench() {
  static Bench made = [] {
    Bench b;
    b.library = bench::generated_library("quillory-catalogue-1m-v1");
    auto connection = b.library->pool.acquire().value();
    const std::string half = std::to_string(std::stoll(first_text(*connection,
        "SELECT COUNT(*) FROM assets WHERE deleted_at IS NULL")) / 2);
    b.half_time_cursor = first_text(*connection,
        "SELECT COALESCE(capture_time, '') || '|' || id FROM assets WHERE deleted_at IS NULL "
        "ORDER BY capture_time IS NULL, capture_time DESC, id ASC LIMIT 1 OFFSET " + half);
    b.half_recents_cursor = first_text(*connection,
        "SELECT imported_at || '|' || id FROM assets WHERE deleted_at IS NULL "
        "ORDER BY imported_at DESC, id ASC LIMIT 1 OFFSET " + half);
    b.busy_day = first_text(*connection,
        "SELECT strftime('%Y-%m-%d', capture_time / 1000, 'unixepoch', '+0 minutes') AS k FROM assets "
        "WHERE deleted_at IS NULL AND capture_time IS NOT NULL GROUP BY k ORDER BY COUNT(*) DESC LIMIT 1");
    b.busy_month = b.busy_day.substr(0, 7);
    auto ids = connection->prepare("SELECT id FROM assets ORDER BY original_hash LIMIT 1000").value();
    while (ids.step().value()) b.ids.push_back(*Uuid::parse(ids.column_text(0)));
    return b;
  }();
  return made;
}

void measure(benchmark::State& state, const std::function<void(std::size_t)>& call) {
  bench();  // made before the first call is timed
  bench::measure_percentiles(state, call);
}

template <class T>
void expect(const Result<T, LibraryError>& done) {
  if (!done) std::abort();
}

// A plain statement read to its end and decoded, with the page's thumbnails.
void literal_page(const std::string& sql, const Params& params, std::optional<std::string_view> time) {
  auto connection = bench().library->pool.acquire().value();
  auto statement = connection->prepare(sql).value();
  if (!library_sql::bind(statement, params)) std::abort();
  GatheredRows rows;
  if (!gather_asset_rows(statement, rows, time)) std::abort();
  std::vector<Uuid> ids;
  for (const AssetRow& row : rows.rows) ids.push_back(row.id);
  expect(thumbs_for_assets(*bench().library, ids));
}

void literal_ids(std::string_view sql, const Params& params) {
  auto connection = bench().library->pool.acquire().value();
  auto statement = connection->prepare(sql).value();
  if (!library_sql::bind(statement, params)) std::abort();
  expect(asset_ids_decode(statement));
}

void literal_buckets(BucketGranularity g) {
  auto connection = bench().library->pool.acquire().value();
  const std::string modifier = offset_modifier(0);
  auto statement = prepare_bound(*connection, literal_reads::kBuckets,
                                 {granularity_pattern(g), std::string_view(modifier), kBucketSamples});
  expect(statement);
  expect(bucket_row_decode(*statement));
}

// A change of the catalogue, so the next buckets call reads afresh.
void touch_catalogue() {
  auto connection = bench().library->pool.acquire().value();
  if (!connection->execute("UPDATE catalog_generation SET value = value + 1")) std::abort();
}

void BM_FirstPage(benchmark::State& state) {
  measure(state, [](std::size_t) { expect(assets_page_load(*bench().library, PageRequest{})); });
}
void BM_FirstPageLiteral(benchmark::State& state) {
  measure(state, [](std::size_t) { literal_page(literal_reads::kPageFirst, {std::int64_t{200}}, std::nullopt); });
}
void BM_HalfwayPage(benchmark::State& state) {
  measure(state, [](std::size_t) {
    expect(assets_page_load(*bench().library, PageRequest{bench().half_time_cursor, std::nullopt}));
  });
}
void BM_HalfwayPageLiteral(benchmark::State& state) {
  const TimeCursor at = page_cursor_parse(bench().half_time_cursor).value();
  const std::string id = at.id.to_string();
  measure(state, [&](std::size_t) {
    if (at.capture_time) {
      literal_page(literal_reads::kPageDated, {*at.capture_time, std::string_view(id), std::int64_t{200}},
                   std::nullopt);
    } else {
      literal_page(literal_reads::kPageUndated, {std::string_view(id), std::int64_t{200}}, std::nullopt);
    }
  });
}
void BM_RecentsHalfway(benchmark::State& state) {
  measure(state, [](std::size_t) {
    expect(recents_page_load(*bench().library, PageRequest{bench().half_recents_cursor, std::nullopt}));
  });
}
void BM_RecentsHalfwayLiteral(benchmark::State& state) {
  const TimestampCursor at = recents_cursor_parse(bench().half_recents_cursor).value();
  const std::string id = at.id.to_string();
  measure(state, [&](std::size_t) {
    literal_page(literal_reads::kRecentsAfter, {at.at_ms, std::string_view(id), std::int64_t{200}}, "imported_at");
  });
}
void BM_Trash(benchmark::State& state) {
  measure(state, [](std::size_t) { expect(trash_page_load(*bench().library, PageRequest{})); });
}
void BM_TrashLiteral(benchmark::State& state) {
  measure(state, [](std::size_t) { literal_page(literal_reads::kTrashFirst, {std::int64_t{200}}, "deleted_at"); });
}
void BM_BucketsFirstCall(benchmark::State& state, BucketGranularity g) {
  measure(state, [g](std::size_t) {
    touch_catalogue();
    expect(buckets_page_load(*bench().library, g, 0));
  });
}
// The bucket scan alone, without the samples' thumbnails.
void BM_BucketScan(benchmark::State& state, BucketGranularity g) {
  measure(state, [g](std::size_t) { expect(buckets_read(*bench().library, g, 0, false)); });
}
void BM_BucketsRepeated(benchmark::State& state, BucketGranularity g) {
  expect(buckets_page_load(*bench().library, g, 0));
  measure(state, [g](std::size_t) { expect(buckets_page_load(*bench().library, g, 0)); });
}
void BM_BucketsLiteral(benchmark::State& state, BucketGranularity g) {
  measure(state, [g](std::size_t) { literal_buckets(g); });
}
void BM_InBucket(benchmark::State& state, BucketGranularity g) {
  const std::string key = g == BucketGranularity::Day ? bench().busy_day : bench().busy_month;
  measure(state, [&](std::size_t) { expect(bucket_asset_ids_load(*bench().library, g, key, 0)); });
}
void BM_InBucketLiteral(benchmark::State& state, BucketGranularity g) {
  const std::string key = g == BucketGranularity::Day ? bench().busy_day : bench().busy_month;
  const std::string modifier = offset_modifier(0);
  measure(state, [&](std::size_t) {
    literal_ids(literal_reads::kBucketIds, {granularity_pattern(g), std::string_view(modifier), std::string_view(key)});
  });
}
void BM_OnThisDay(benchmark::State& state) {
  measure(state, [](std::size_t) { expect(on_this_day_load(*bench().library, 0, 6, 15, 2027, kMemoriesLimit)); });
}
void BM_OnThisDayLiteral(benchmark::State& state) {
  const std::string modifier = offset_modifier(0);
  measure(state, [&](std::size_t) {
    literal_page(std::string(literal_reads::on_this_day()),
                 {std::string_view(modifier), std::string_view("06-15"), std::int64_t{2027}, std::int64_t{1000}},
                 "capture_year");
  });
}
void BM_AssetView(benchmark::State& state) {
  measure(state, [](std::size_t n) {
    expect(asset_view_load(*bench().library, bench().ids[n % bench().ids.size()]));
  });
}
void BM_LibraryStats(benchmark::State& state) {
  measure(state, [](std::size_t) { expect(library_stats_query(*bench().library)); });
}

BENCHMARK(BM_FirstPage)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPageLiteral)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HalfwayPage)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HalfwayPageLiteral)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecentsHalfway)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecentsHalfwayLiteral)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Trash)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrashLiteral)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BucketsFirstCall, month, BucketGranularity::Month)
    ->UseManualTime()->MeasureProcessCPUTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BucketsFirstCall, day, BucketGranularity::Day)
    ->UseManualTime()->MeasureProcessCPUTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BucketScan, month, BucketGranularity::Month)
    ->UseManualTime()->MeasureProcessCPUTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BucketScan, day, BucketGranularity::Day)
    ->UseManualTime()->MeasureProcessCPUTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BucketsRepeated, month, BucketGranularity::Month)
    ->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BucketsRepeated, day, BucketGranularity::Day)
    ->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BucketsLiteral, month, BucketGranularity::Month)
    ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BucketsLiteral, day, BucketGranularity::Day)
    ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InBucket, day, BucketGranularity::Day)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InBucket, month, BucketGranularity::Month)
    ->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InBucketLiteral, day, BucketGranularity::Day)
    ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InBucketLiteral, month, BucketGranularity::Month)
    ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnThisDay)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnThisDayLiteral)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssetView)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryStats)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillory

BENCHMARK_MAIN();
