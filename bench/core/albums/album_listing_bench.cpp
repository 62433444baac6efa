// Reading albums at scale: a page of an album of 200 000 members, first and deep into the album
// by cursor, and the album list of a catalogue with 300 albums and 700 000 memberships.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/albums/album_listing.h"
#include "core/library/library.h"
#include "core/library/library_open.h"
#include "core/library/library_paths.h"
#include "core/library/manifest.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

constexpr int kAssets = 250'000;
constexpr int kLargeAlbum = 200'000;
constexpr int kAlbums = 300;
constexpr int kMemberships = 700'000;

// One library for every benchmark. Rows are written directly, as a pull of many segments would
// leave them: asset i has the 32-byte hash of its zero-padded number; the large album holds
// assets 1 to 200 000 in order; 299 more albums share the other 500 000 memberships.
class BenchLibrary {
 public:
  BenchLibrary() : dir_(fs::temp_directory_path() / ("quillory-albums-bench-" + std::to_string(::getpid()))) {
    const fs::path root = dir_ / "library";
    fs::create_directories(dot_dir(root));
    (void)manifest_write(dot_dir(root), Manifest{kLibrarySchemaVersion, Uuid::new_v4()});
    const DeviceContext context = device_context_new(dir_ / "local", "bench-computer").value();
    const Manifest manifest = catalogue_stage_manifest(root).value();
    ConnectedCatalogue catalogue = catalogue_stage_connect(context, manifest.library_uuid).value();
    if (!catalogue_stage_migrate(catalogue)) std::abort();
    auto parts = catalogue_stage_claim(std::move(catalogue), root, context, manifest, RootAccess::Reachable).value();
    library_ = library_settings_open(std::move(parts), context).value();
    auto connection = library_->pool.acquire().value();
    const std::string large = large_.to_string();
    const std::string script =
        "BEGIN;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kAssets) + ") "
        "INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at, capture_time, width, "
        "height) SELECT printf('%08x-0000-4000-8000-%012x', i, i), 'photo', printf('p/%d.jpg', i), "
        "CAST(printf('%032d', i) AS BLOB), 'p.jpg', 1, 1600000000000 + i, 4000, 3000 FROM n;"
        "INSERT INTO albums (id, name, kind, sort_order, created_at) VALUES ('" + large + "', 'Large', 'manual', 0, 1);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kLargeAlbum) +
        ") INSERT INTO album_members (album_id, asset_hash, present, present_hlc, position) "
        "SELECT '" + large + "', CAST(printf('%032d', i) AS BLOB), 1, 'x', printf('f%06d', i) FROM n;"
        "WITH RECURSIVE a(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM a WHERE k < " + std::to_string(kAlbums - 1) + ") "
        "INSERT INTO albums (id, name, kind, sort_order, created_at) "
        "SELECT printf('%08x-1111-4000-8000-%012x', k, k), 'Album ' || k, 'manual', k, 1 FROM a;"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(kMemberships - kLargeAlbum - 1) + ") "
        "INSERT OR IGNORE INTO album_members (album_id, asset_hash, present, present_hlc, position) "
        "SELECT printf('%08x-1111-4000-8000-%012x', 1 + i % 299, 1 + i % 299), "
        "CAST(printf('%032d', 1 + (i * 7919) % " + std::to_string(kAssets) + ") AS BLOB), 1, 'x', "
        "printf('f%06d', 1 + i / 299) FROM n;"
        "COMMIT; ANALYZE;";
    (void)connection->execute(script);
  }
  ~BenchLibrary() {
    library_.reset();
    fs::remove_all(dir_);
  }

  const Library& library() const { return *library_; }
  const Uuid& large() const { return large_; }

 private:
  fs::path dir_;
  std::shared_ptr<Library> library_;
  Uuid large_ = Uuid::new_v4();
};

BenchLibrary& bench_library() {
  static BenchLibrary library;
  return library;
}

void page(benchmark::State& state, const std::optional<AlbumPageCursor>& after) {
  const BenchLibrary& bench = bench_library();
  for (auto _ : state) {
    auto got = album_assets_page(bench.library(), bench.large(), after, 200);
    if (!got || got->rows.size() != 200) state.SkipWithError("the page is not full");
  }
}

void BM_AlbumFirstPage(benchmark::State& state) { page(state, std::nullopt); }
BENCHMARK(BM_AlbumFirstPage)->Unit(benchmark::kMillisecond);

// 180 000 members in.
void BM_AlbumDeepCursorPage(benchmark::State& state) { page(state, AlbumPageCursor{"f180000", ""}); }
BENCHMARK(BM_AlbumDeepCursorPage)->Unit(benchmark::kMillisecond);

void BM_AlbumsList(benchmark::State& state) {
  const BenchLibrary& bench = bench_library();
  for (auto _ : state) {
    auto albums = albums_list(bench.library());
    if (!albums || albums->size() != kAlbums) state.SkipWithError("the list is not whole");
  }
}
BENCHMARK(BM_AlbumsList)->Unit(benchmark::kMillisecond);

void BM_AlbumMeta(benchmark::State& state) {
  const BenchLibrary& bench = bench_library();
  for (auto _ : state) benchmark::DoNotOptimize(album_meta(bench.library(), bench.large()));
}
BENCHMARK(BM_AlbumMeta)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillory

BENCHMARK_MAIN();
