// One share-poll step on a library folder where five other computers have published 2 000
// segments each: the first step reads them all, every later one finds nothing new, which is
// what a poll costs every 5 s on a quiet share.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/compute/task.h"
#include "core/housekeeping/open_sequence.h"
#include "core/library/device_context.h"
#include "core/library/library_paths.h"
#include "core/library/manifest.h"
#include "core/sync/exchange/segment_files.h"
#include "core/sync/runtime/share_poll.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
constexpr int kDevices = 5;
constexpr int kSegmentsEach = 2000;

struct PolledLibrary {
  fs::path dir = fs::temp_directory_path() / ("quillory-poll-bench-" + Uuid::new_v4().to_string());
  LibraryHandle library;

  ~PolledLibrary() {
    library.reset();
    fs::remove_all(dir);
  }
  PolledLibrary() {
    const fs::path root = dir / "library";
    fs::create_directories(dot_dir(root));
    (void)manifest_write(dot_dir(root), Manifest{kLibrarySchemaVersion, Uuid::new_v4()});
    for (int d = 0; d < kDevices; ++d) {
      const Uuid device = Uuid::new_v4();
      const fs::path folder = device_sync_dir(root, device);
      fs::create_directories(folder);
      for (int s = 1; s <= kSegmentsEach; ++s) {
        std::ofstream(folder / segment_file_name(static_cast<std::uint64_t>(s)))
            << R"({"hlc":")" << std::string(20 - std::to_string(s).size(), '0') << s << "-0000000000-"
            << device.to_string() << R"(","entity":"setting:bench.)" << d << R"(","field":"setting","value":)" << s
            << "}\n";
      }
    }
    DeviceContext context = device_context_new(dir / "local", "bench-computer").value();
    library = block_on(library_open(root, context)).value().value();
  }
};

void BM_SharePollStep(benchmark::State& state) {
  PolledLibrary polled;
  const auto first_start = std::chrono::steady_clock::now();
  (void)block_on(share_poll_step(polled.library));
  state.counters["first_step_ms"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first_start).count();
  state.counters["remote_ops"] = static_cast<double>(polled.library->counters.remote_ops_applied.load());
  for (auto _ : state) (void)block_on(share_poll_step(polled.library));
}
BENCHMARK(BM_SharePollStep)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace quillory

BENCHMARK_MAIN();
