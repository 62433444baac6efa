// From nothing to an open library, step by step, on generated catalogues of 0, 10 000 and
// 100 000 photos: the first open of a catalogue written by the first schema version (the other
// migrations, the root claim and the media-type pass over every asset run), and a reopen.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "bench/support/scratch_main.h"
#include "core/compute/task.h"
#include "core/library/catalog.h"
#include "core/library/catalog_migrations.h"
#include "core/db/migrator.h"
#include "core/housekeeping/asset_repairs.h"
#include "core/housekeeping/open_sequence.h"
#include "core/library/library_paths.h"
#include "core/library/root_claim.h"
#include "core/housekeeping/media_types_backfill.h"

namespace {

using namespace quillory;
namespace fs = std::filesystem;

fs::path bench_dir() {
  static const auto dir = [] {
    auto path = fs::temp_directory_path() / ("quillory-open-bench-" + std::to_string(::getpid()));
    fs::create_directories(path);
    return path;
  }();
  return dir;
}

struct Setup {
  fs::path root;
  fs::path local;
};

// A library folder and a local data folder whose catalogue has the first schema version and
// `assets` photos with their sizes and an EXIF row each, all still to be classified.
Setup generated(std::int64_t assets) {
  static std::map<std::int64_t, Setup> made;
  if (auto it = made.find(assets); it != made.end()) return it->second;
  const fs::path base = bench_dir() / ("template-" + std::to_string(assets));
  Setup setup{base / "photos", base / "local"};
  fs::create_directories(dot_dir(setup.root));
  const Manifest manifest{kLibrarySchemaVersion, Uuid::new_v4()};
  (void)manifest_write(dot_dir(setup.root), manifest);
  const auto file = library_catalog_path(setup.local, manifest.library_uuid);
  fs::create_directories(file.parent_path());
  auto connection = db::Connection::open(catalog_connection_settings(file));
  (void)db::apply_migrations(*connection, catalog_migrations().first(1));
  const std::string count = std::to_string(assets);
  (void)connection->execute(
      "BEGIN;"
      "WITH RECURSIVE n(i) AS (SELECT 1 WHERE " + count + " > 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + count + ") "
      "INSERT INTO assets (id, kind, original_path, original_hash, filename, width, height, imported_at, "
      "capture_time, mime_type, size_bytes) SELECT printf('%08x-0000-4000-8000-%012x', i, i), 'photo', "
      "printf('%d/IMG_%06d.jpg', 2000 + i % 25, i), randomblob(32), printf('IMG_%06d.jpg', i), 4000, 3000, i, i, "
      "'image/jpeg', 4000000 FROM n;"
      "INSERT INTO exif (asset_id, json) SELECT id, '{\"Primary.Make\": \"Canon\", \"Primary.LensModel\": "
      "\"EF 50mm\", \"Primary.CustomRendered\": \"normal process\"}' FROM assets;"
      "COMMIT;");
  made[assets] = setup;
  return setup;
}

Setup fresh_copy(const Setup& source, const std::string& name) {
  const fs::path base = bench_dir() / name;
  fs::remove_all(base);
  fs::create_directories(base);
  fs::copy(source.root, base / "photos", fs::copy_options::recursive);
  fs::copy(source.local, base / "local", fs::copy_options::recursive);
  return Setup{base / "photos", base / "local"};
}

class StepClock {
 public:
  explicit StepClock(benchmark::State& state) : state_(state), last_(std::chrono::steady_clock::now()) {}
  void step(const char* name) {
    const auto now = std::chrono::steady_clock::now();
    add(name, now - last_);
    last_ = now;
  }
  void add(const std::string& name, std::chrono::steady_clock::duration spent) {
    auto& counter = state_.counters[name];
    counter.flags = benchmark::Counter::kAvgIterations;
    counter.value += std::chrono::duration<double, std::milli>(spent).count();
  }

 private:
  benchmark::State& state_;
  std::chrono::steady_clock::time_point last_;
};

// The steps of library_open one by one; false when one fails.
bool open_in_steps(benchmark::State& state, const Setup& setup) {
  const auto started = std::chrono::steady_clock::now();
  StepClock clock(state);
  auto context = device_context_new(setup.local, "bench-computer");
  if (!context) return false;
  clock.step("device_ms");
  if (!require_library_at(setup.root)) return false;
  auto manifest = manifest_read(dot_dir(setup.root));
  if (!manifest) return false;
  clock.step("manifest_ms");
  auto lock = catalog_lock_take(library_catalog_dir(context->local_data_dir, manifest->library_uuid));
  auto pool = catalog_connect(*context, manifest->library_uuid);
  if (!lock || !pool) return false;
  clock.step("connect_ms");
  if (!run_migrations(*pool)) return false;
  clock.step("migrate_ms");
  auto claim = root_claim(std::move(*pool), setup.root, *context, *manifest);
  if (!claim) return false;
  clock.step("claim_ms");
  if (!block_on(dimension_backfill(claim->pool, setup.root))) return false;
  clock.step("dimensions_ms");
  LibraryParts parts{setup.root, false, volume_is_network(*context->volume_probe, setup.root), claim->pool,
                     claim->manifest, claim->identity, std::move(*lock)};
  auto library = library_settings_open(std::move(parts), *context);
  if (!library) return false;
  clock.step("settings_ms");
  if (!block_on(media_types_backfill_at_open(*library))) return false;
  clock.step("media_types_ms");
  library->reset();
  clock.step("close_ms");
  clock.add("total_ms", std::chrono::steady_clock::now() - started);
  return true;
}

void BM_FirstOpen(benchmark::State& state) {
  const Setup source = generated(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    const Setup setup = fresh_copy(source, "first");
    state.ResumeTiming();
    if (!open_in_steps(state, setup)) state.SkipWithError("the open failed");
  }
}
BENCHMARK(BM_FirstOpen)->Arg(0)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Reopen(benchmark::State& state) {
  const Setup setup = fresh_copy(generated(state.range(0)), "reopen");
  if (!open_in_steps(state, setup)) state.SkipWithError("the first open failed");
  state.counters.clear();
  for (auto _ : state) {
    if (!open_in_steps(state, setup)) state.SkipWithError("the open failed");
  }
}
BENCHMARK(BM_Reopen)->Arg(0)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The whole open as commands see it, for comparison with the sum of the steps.
void BM_LibraryOpenReopen(benchmark::State& state) {
  const Setup setup = fresh_copy(generated(state.range(0)), "whole");
  auto context = device_context_new(setup.local, "bench-computer");
  if (!context || !block_on(library_open(setup.root, *context))) {
    state.SkipWithError("the first open failed");
    return;
  }
  for (auto _ : state) {
    auto library = block_on(library_open(setup.root, *context));
    if (!library || !*library) state.SkipWithError("the open failed");
  }
}
BENCHMARK(BM_LibraryOpenReopen)->Arg(0)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
int main(int argc, char** argv) {
  return quillory::bench::run_benchmarks_then_remove(argc, argv, bench_dir);
}
