// A map resource from the offline world map that the build makes, as the page waits for it:
// `map_resource` over the page's WebSocket (the call, its raw-byte answer and the decompression)
// for the tiles of zoom 0 to 6 in turn, warm, with no tile service; against the core lookup
// alone and against a plain "SELECT data FROM resources WHERE key = ?" on the same file.
//
// Asio's epoll reactor, inlined here from the socket operations, trips GCC 12's
// null-dereference analysis on a thread-info pointer that Asio checks before use.
#pragma GCC diagnostic ignored "-Wnull-dereference"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/map_commands.h"
#include "app/dispatch/command_call.h"
#include "app/dispatch/command_dispatch.h"
#include "bench/support/call_percentiles.h"
#include "core/db/connection.h"
#include "core/map/pack.h"
#include "core/map/resolver.h"
#include "tests/app/shell/shell_test_support.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

const fs::path kBuiltPack = fs::path(QUILLORY_BUILD_DIR) / "basemap" / "world-basemap.sqlite";

// Every tile path of the pack, zoom 0 to 6, as the renderer asks for them.
std::vector<std::string> tile_paths() {
  std::vector<std::string> paths;
  for (int z = 0; z <= 6; ++z) {
    for (int x = 0; x < (1 << z); ++x) {
      for (int y = 0; y < (1 << z); ++y) {
        paths.push_back("planet/world-basemap/" + std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y) + ".pbf");
      }
    }
  }
  return paths;
}

std::string key_of(const std::string& path) { return map_resource_path_parse(path).value().key; }

class Bench {
 public:
  Bench() : dir_(fs::temp_directory_path() / ("quillory-map-resource-bench-" + std::to_string(::getpid()))) {
    MapPaths paths{dir_ / "local" / "map-cache.sqlite", map_pack_model_set_in(dir_ / "map")};
    fs::create_directories(paths.pack.dir);
    fs::copy_file(kBuiltPack, map_pack_file(paths));
    // No tile service: a closed port.
    state_ = std::make_shared<MapState>(std::move(paths), MapStoresOptions{"http://127.0.0.1:9", {}, kMapCacheCapacityBytes});
    managed_states_register(ManagedStates{nullptr, nullptr, state_, nullptr});
    server_ = std::make_unique<testing::ServerFixture>(&command_dispatch);
    socket_ = std::make_unique<testing::WsClient>(server_->port(), server_->main_token(), testing::page_origin(server_->port()));
  }
  ~Bench() {
    socket_->close();
    socket_.reset();
    server_.reset();
    managed_states_register(ManagedStates{});
    state_.reset();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // One call as the page makes it: its announcing frame, then the binary frame of the bytes.
  std::size_t page_call(const std::string& path) {
    socket_->send(json_write_compact(Json{{"id", ++id_}, {"cmd", "map_resource"}, {"args", {{"path", path}}}}));
    const std::vector<Json> frames = socket_->read_until([&](const Json& frame) { return frame.value("id", 0) == id_; });
    if (!frames.back().contains("bytes")) throw std::runtime_error("map_resource failed: " + frames.back().dump());
    return socket_->read().data.size();
  }
  const MapStores& stores() { return *state_->stores().value(); }
  fs::path pack_file() const { return map_pack_file(state_->paths()); }

 private:
  fs::path dir_;
  std::shared_ptr<MapState> state_;
  std::unique_ptr<testing::ServerFixture> server_;
  std::unique_ptr<testing::WsClient> socket_;
  int id_ = 0;
};

Bench& bench() {
  static Bench instance;
  return instance;
}

const std::vector<std::string>& paths() {
  static const std::vector<std::string> all = tile_paths();
  return all;
}

void warm() {
  static const bool warmed = [] {
    for (const std::string& path : paths()) (void)bench().page_call(path);
    return true;
  }();
  (void)warmed;
}

void BM_MapResourceThroughThePage(benchmark::State& state) {
  warm();
  bench::measure_percentiles(state, [](std::size_t i) { benchmark::DoNotOptimize(bench().page_call(paths()[i % paths().size()])); });
}
BENCHMARK(BM_MapResourceThroughThePage)->UseManualTime()->Iterations(20'000)->Unit(benchmark::kMicrosecond);

void BM_MapResourceLookup(benchmark::State& state) {
  warm();
  const MapStores& stores = bench().stores();
  bench::measure_percentiles(state, [&](std::size_t i) {
    const MapResourcePath path = map_resource_path_parse(paths()[i % paths().size()]).value();
    benchmark::DoNotOptimize(map_resource_lookup(stores, path).value());
  });
}
BENCHMARK(BM_MapResourceLookup)->UseManualTime()->Iterations(20'000)->Unit(benchmark::kMicrosecond);

// The floor: the stored (gzip) bytes by one prepared statement, nothing decompressed.
void BM_PlainSelect(benchmark::State& state) {
  warm();
  db::ConnectionSettings settings;
  settings.file = bench().pack_file();
  settings.create_if_missing = false;
  auto connection = db::Connection::open(settings).value();
  auto query = connection.prepare("SELECT data FROM resources WHERE key = ?").value();
  std::vector<std::string> keys;
  for (const std::string& path : paths()) keys.push_back(key_of(path));
  bench::measure_percentiles(state, [&](std::size_t i) {
    (void)query.reset();
    (void)query.bind_text(1, keys[i % keys.size()]);
    if (!query.step().value()) throw std::runtime_error("no row for " + keys[i % keys.size()]);
    benchmark::DoNotOptimize(query.column_blob(0));
  });
}
BENCHMARK(BM_PlainSelect)->UseManualTime()->Iterations(20'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillory

#include "tests/app/shell/shell_test_support.cpp"  // NOLINT: the tests' server fixture, compiled here once

BENCHMARK_MAIN();
