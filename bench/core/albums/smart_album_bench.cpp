// Smart albums on the generated 1 000 000-asset catalogue: the first page and the count of three
// rules (camera contains, person is not, rating at least); p50 and p99 per call in ms as counters.
// A count is kept until the catalogue changes, so its p99 (of five calls) is the first, counted
// call and its p50 a repeated one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/support/call_percentiles.h"
#include "bench/support/indexed_catalogue.h"
#include "core/albums/asset_camera_texts.h"
#include "core/albums/smart_album_pages.h"
#include "core/albums/smart_rule.h"

namespace quillory {
namespace {

// The catalogue with the stored camera texts filled, as the open of a library fills them; the
// one-time fill is printed, not timed as a call.
Library& library() {
  static std::shared_ptr<Library> made = [] {
    std::shared_ptr<Library> opened = bench::indexed_catalogue();
    auto connection = opened->pool.acquire().value();
    const auto start = std::chrono::steady_clock::now();
    auto filled = asset_camera_backfill(*connection);
    if (!filled) std::abort();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "camera texts of %zu assets stored in %.1f s\n", *filled, took.count());
    return opened;
  }();
  return *made;
}

// The person with the most faces, so that "is not" must look past many assets.
std::string busiest_person() {
  auto connection = library().pool.acquire().value();
  auto statement = connection->prepare(
      "SELECT person_id FROM faces WHERE person_id IS NOT NULL GROUP BY person_id ORDER BY COUNT(*) DESC LIMIT 1");
  if (!statement || !statement->step().value()) std::abort();
  return statement->column_text(0);
}

SmartRule rule(int which) {
  Json predicate;
  if (which == 0) predicate = {{"kind", "predicate"}, {"field", "camera"}, {"op", "contains"}, {"value", "Canon"}};
  if (which == 1) predicate = {{"kind", "predicate"}, {"field", "person"}, {"op", "is_not"}, {"person_id", busiest_person()}};
  if (which == 2) predicate = {{"kind", "predicate"}, {"field", "rating"}, {"op", "at_least"}, {"value", 3}};
  auto read = smart_rule_from_json(Json{{"version", 1}, {"root", predicate}});
  if (!read) std::abort();
  return *read;
}

void BM_SmartPage(benchmark::State& state) {
  const SmartRule r = rule(static_cast<int>(state.range(0)));
  library();  // opened and filled before the first call is timed
  bench::measure_percentiles(state, [&](std::size_t) {
    if (!smart_album_page(library(), r, std::nullopt, std::nullopt)) std::abort();
  });
}

void BM_SmartCount(benchmark::State& state) {
  const SmartRule r = rule(static_cast<int>(state.range(0)));
  library();
  bench::measure_percentiles(state, [&](std::size_t) {
    if (!smart_album_count(library(), r)) std::abort();
  });
}

// 0: camera contains "Canon", 1: person is not the busiest person, 2: rating at least 3.
BENCHMARK(BM_SmartPage)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SmartCount)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace quillory

BENCHMARK_MAIN();
