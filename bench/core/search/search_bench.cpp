// Searching the generated 1 000 000-asset catalogue with a full index: the photos group per
// keystroke beside the plain ranked statement, the whole answer, the name groups and the tag
// search; p50 and p99 per call in ms as counters.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/support/call_percentiles.h"
#include "bench/support/indexed_catalogue.h"
#include "core/library/library_sql.h"
#include "core/assets/asset_row.h"
#include "core/search/search_groups.h"
#include "core/search/search_photos.h"
#include "core/search/search.h"
#include "core/search/search_text.h"

namespace quillory {
namespace {

// What the user types, one more character per keystroke.
constexpr std::string_view kTyped = "Canon 5";

// The first search of a process reads the index's entry sizes once; it is printed, not timed as
// a keystroke.
Library& library() {
  static std::shared_ptr<Library> made = [] {
    std::shared_ptr<Library> opened = bench::indexed_catalogue();
    const auto start = std::chrono::steady_clock::now();
    if (!search_photos(*opened, "C", kSearchGroupLimit)) std::abort();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "first search, with the index's entry sizes read: %.1f ms\n", took.count());
    return opened;
  }();
  return *made;
}

std::string typed(const benchmark::State& state) {
  return std::string(kTyped.substr(0, static_cast<std::size_t>(state.range(0))));
}

template <class T, class E>
void expect(const Result<T, E>& done) {
  if (!done) std::abort();
}

void measure(benchmark::State& state, const std::function<void(std::size_t)>& call) {
  library();  // made before the first call is timed
  bench::measure_percentiles(state, call);
}

void BM_SearchPhotos(benchmark::State& state) {
  const std::string query = typed(state);
  measure(state, [&](std::size_t) { expect(search_photos(library(), query, kSearchGroupLimit)); });
}

// The ranked statement as written: every match ranked and joined before the limit.
void BM_SearchPhotosLiteral(benchmark::State& state) {
  const std::string expression = fts_match_expression(typed(state));
  measure(state, [&](std::size_t) {
    auto connection = library().pool.acquire().value();
    const library_sql::SqlParam params[] = {std::string_view(expression), kSearchGroupLimit};
    expect(asset_rows_query(*connection,
                            "SELECT " + std::string(kAssetRowColumns) +
                                ", bm25(assets_fts) AS rank FROM assets_fts JOIN assets_fts_map m ON m.fts_rowid = "
                                "assets_fts.rowid JOIN assets a ON a.id = m.asset_id WHERE assets_fts MATCH ?1 AND "
                                "a.deleted_at IS NULL ORDER BY rank ASC, a.id ASC LIMIT ?2",
                            params));
  });
}

void BM_SearchQuery(benchmark::State& state) {
  const std::string query = typed(state);
  measure(state, [&](std::size_t) { expect(search_query_run(library(), query)); });
}

void BM_SearchPeople(benchmark::State& state) {
  measure(state, [](std::size_t) { expect(search_people(library(), "zo", kSearchGroupLimit)); });
}
void BM_SearchPlaces(benchmark::State& state) {
  measure(state, [](std::size_t) { expect(search_places(library(), "place 12", kSearchGroupLimit)); });
}
void BM_SearchAlbums(benchmark::State& state) {
  measure(state, [](std::size_t) { expect(search_albums(library(), "place", kSearchGroupLimit)); });
}

void BM_TagSearch(benchmark::State& state) {
  std::vector<std::string> labels{"label_7"};
  if (state.range(0) == 2) labels.push_back("label_42");
  measure(state, [&](std::size_t) { expect(search_tags_run(library(), labels)); });
}

BENCHMARK(BM_SearchPhotos)->DenseRange(1, 7)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SearchPhotosLiteral)->DenseRange(1, 7)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchQuery)->DenseRange(1, 7)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SearchPeople)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_SearchPlaces)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SearchAlbums)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_TagSearch)->DenseRange(1, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace quillory

BENCHMARK_MAIN();
