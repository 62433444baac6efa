// Serving map resources at scale: a tile found in a pack of 20 000 tiles, a tile found in a full
// cache (256 MB of 20 kB tiles, each read noting its read time), over all of it or over a small
// working set, and a fetch stored into that full cache, which evicts the least recently used
// tiles in the same transaction.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/db/connection.h"
#include "core/map/cache.h"
#include "core/map/gzip.h"
#include "core/map/pack.h"
#include "mlrt/model_store.h"
#include "core/map/resolver.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

constexpr int kPackTiles = 20'000;
constexpr std::size_t kTileBytes = 20'000;
constexpr int kCacheTiles = static_cast<int>(kMapCacheCapacityBytes / kTileBytes);

std::string tile_key(int i) { return "planet/14/" + std::to_string(i / 1000) + "/" + std::to_string(i % 1000); }

// Incompressible bytes, so that a stored tile keeps its size.
std::vector<std::uint8_t> noise(std::size_t bytes, std::mt19937& random) {
  std::vector<std::uint8_t> data(bytes);
  for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
  return data;
}

class BenchStores {
 public:
  BenchStores() : dir_(fs::temp_directory_path() / ("quillory-map-bench-" + std::to_string(::getpid()))) {
    MapPaths paths{dir_ / "local" / "map-cache.sqlite", map_pack_model_set_in(dir_ / "map")};
    fs::create_directories(paths.pack.dir);
    std::mt19937 random(7);
    const std::vector<std::uint8_t> tile = gzip_tile(random);
    {
      db::ConnectionSettings settings;
      settings.file = map_pack_file(paths);
      auto pack = db::Connection::open(settings).value();
      (void)pack.execute("CREATE TABLE resources (key TEXT PRIMARY KEY, data BLOB NOT NULL); BEGIN");
      for (int i = 0; i < kPackTiles; ++i) {
        auto insert = pack.prepare("INSERT INTO resources VALUES (?, ?)").value();
        (void)insert.bind_text(1, tile_key(i));
        (void)insert.bind_blob(2, tile);
        (void)insert.run();
      }
      (void)pack.execute("COMMIT");
    }
    paths.pack.specs.at(0).sha256 = file_sha256_hex(map_pack_file(paths)).value();  // this pack stands for the published one
    stores_ = map_stores_open(paths, MapStoresOptions{"http://127.0.0.1:9", {}, kMapCacheCapacityBytes}).value();
    auto connection = stores_->cache().acquire().value();
    (void)connection->execute("BEGIN");
    for (int i = 0; i < kCacheTiles; ++i) {
      auto insert = connection->prepare("INSERT INTO resources VALUES (?, ?, ?, ?, ?)").value();
      (void)insert.bind_text(1, "sprites/" + std::to_string(i));
      (void)insert.bind_blob(2, tile);
      (void)insert.bind_int64(3, static_cast<std::int64_t>(tile.size()));
      (void)insert.bind_int64(4, map_now_ms());
      (void)insert.bind_int64(5, i);
      (void)insert.run();
    }
    (void)connection->execute("COMMIT");
  }
  ~BenchStores() {
    stores_.reset();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  const MapStores& stores() const { return *stores_; }
  static std::vector<std::uint8_t> gzip_tile(std::mt19937& random) { return gzip_compress_fast(noise(kTileBytes, random)).value(); }

 private:
  fs::path dir_;
  std::shared_ptr<MapStores> stores_;
};

BenchStores& bench_stores() {
  static BenchStores stores;
  return stores;
}

void BM_PackHit(benchmark::State& state) {
  const MapStores& stores = bench_stores().stores();
  int i = 0;
  for (auto _ : state) {
    const MapResourcePath path = map_resource_path_parse("planet/v3/" + tile_key(i++ % kPackTiles).substr(7)).value();
    benchmark::DoNotOptimize(map_resource_lookup(stores, path).value());
  }
}
BENCHMARK(BM_PackHit)->Unit(benchmark::kMicrosecond);

void BM_CacheHit(benchmark::State& state) {
  const MapStores& stores = bench_stores().stores();
  int i = 0;
  for (auto _ : state) {
    const MapResourcePath path = map_resource_path_parse("sprites/" + std::to_string(i++ % kCacheTiles)).value();
    benchmark::DoNotOptimize(map_resource_lookup(stores, path).value());
  }
}
BENCHMARK(BM_CacheHit)->Unit(benchmark::kMicrosecond);

// A map panned over the same few screens: the same 200 tiles read again and again.
void BM_CacheHitOfAWorkingSet(benchmark::State& state) {
  const MapStores& stores = bench_stores().stores();
  int i = 0;
  for (auto _ : state) {
    const MapResourcePath path = map_resource_path_parse("sprites/" + std::to_string(i++ % 200)).value();
    benchmark::DoNotOptimize(map_resource_lookup(stores, path).value());
  }
}
BENCHMARK(BM_CacheHitOfAWorkingSet)->Unit(benchmark::kMicrosecond);

void BM_StoreIntoAFullCache(benchmark::State& state) {
  const MapStores& stores = bench_stores().stores();
  std::mt19937 random(11);
  const std::vector<std::uint8_t> tile = BenchStores::gzip_tile(random);
  int i = 0;
  for (auto _ : state) {
    if (!map_cache_store(stores, "fonts/new/" + std::to_string(i++), tile)) state.SkipWithError("store failed");
  }
}
BENCHMARK(BM_StoreIntoAFullCache)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillory

BENCHMARK_MAIN();
