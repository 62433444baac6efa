// Exporting 100 unedited originals of 3 MB each into an empty folder, against `cp` of the same
// files: the export adds a catalogue read, a free-name check and a rename per file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/support/scratch_main.h"
#include "core/actions/asset_export.h"
#include "core/compute/task.h"
#include "core/library/catalog.h"
#include "core/library/device_context.h"
#include "core/library/library.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 100;
constexpr std::size_t kFileBytes = std::size_t{3} << 20;

fs::path scratch() { return fs::temp_directory_path() / "quillory-bench-export"; }

struct Sample {
  std::shared_ptr<Library> library;
  std::vector<Uuid> ids;
  std::vector<fs::path> files;
};

Sample& sample() {
  static Sample made = [] {
    Sample s;
    fs::remove_all(scratch());
    const fs::path root = scratch() / "library";
    fs::create_directories(root / "photos");
    auto pool = catalog_initialize(scratch() / "catalog.db").value();
    s.library = std::make_shared<Library>(root, false, pool, Manifest{3, Uuid::new_v4()},
                                          DeviceIdentity{Uuid::new_v4(), "bench"}, std::make_shared<SystemClock>(),
                                          nullptr);
    std::mt19937 random(7);
    std::string bytes(kFileBytes, '\0');
    auto connection = pool.acquire().value();
    for (int i = 0; i < kFiles; ++i) {
      for (char& c : bytes) c = static_cast<char>(random());
      const std::string name = "IMG_" + std::to_string(1000 + i) + ".JPG";
      s.files.push_back(root / "photos" / name);
      std::ofstream(s.files.back(), std::ios::binary) << bytes;
      const Uuid id = Uuid::new_v4();
      s.ids.push_back(id);
      auto insert = connection
                        ->prepare("INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at) "
                                  "VALUES (?1, 'photo', ?2, randomblob(32), ?3, 1)")
                        .value();
      if (!insert.bind_text(1, id.to_string()) || !insert.bind_text(2, "photos/" + name) ||
          !insert.bind_text(3, name) || !insert.run()) {
        std::abort();
      }
    }
    return s;
  }();
  return made;
}

// A fresh empty destination for each round, emptied outside the timed part.
fs::path fresh_destination(benchmark::State& state) {
  state.PauseTiming();
  const fs::path out = scratch() / "out";
  fs::remove_all(out);
  fs::create_directories(out);
  state.ResumeTiming();
  return out;
}

void BM_Export100Originals(benchmark::State& state) {
  Sample& s = sample();
  for (auto _ : state) {
    const fs::path out = fresh_destination(state);
    const ExportReport report = block_on(assets_export(s.library, s.ids, out)).value();
    if (report.exported != kFiles) std::abort();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFiles * kFileBytes);
}
BENCHMARK(BM_Export100Originals)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_Cp100Files(benchmark::State& state) {
  Sample& s = sample();
  const std::string command = "cp " + (scratch() / "library" / "photos").string() + "/*.JPG " +
                              (scratch() / "out").string() + "/";
  for (auto _ : state) {
    fresh_destination(state);
    if (std::system(command.c_str()) != 0) std::abort();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFiles * kFileBytes);
  benchmark::DoNotOptimize(s);
}
BENCHMARK(BM_Cp100Files)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
}  // namespace quillory

int main(int argc, char** argv) { return quillory::bench::run_benchmarks_then_remove(argc, argv, quillory::scratch); }
