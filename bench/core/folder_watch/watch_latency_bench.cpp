// Latency from a file's write finishing to the folder watch's batch naming it, beside
// `inotifywait -m -r` seeing the same close (when inotify-tools is installed). The watch waits
// out its 500 ms debounce on purpose, so that a copy in progress is not looked at.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/compute/task.h"
#include "core/folder_watch/root_watcher.h"
#include "core/base/uuid.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("quillory-watch-bench-" + Uuid::new_v4().to_string());
  Scratch() { fs::create_directories(dir); }
  ~Scratch() { fs::remove_all(dir); }
  const fs::path& path() const { return dir; }
  fs::path operator/(const std::string& name) const { return dir / name; }
};

void write_photo(const fs::path& path) { std::ofstream(path, std::ios::binary) << std::string(256 * 1024, 'x'); }

void BM_WatchBatchAfterCopy(benchmark::State& state) {
  Scratch dir;
  auto handle = root_watcher_create(dir.path());
  if (!handle) {
    state.SkipWithError(handle.error().c_str());
    return;
  }
  ChannelReceiver<WatchBatch> pump = watch_pump_spawn(std::move(*handle));
  int n = 0;
  for (auto _ : state) {
    const fs::path file = dir / ("copy" + std::to_string(++n) + ".jpg");
    write_photo(file);
    const auto written = Clock::now();
    for (;;) {
      auto batch = block_on(pump.receive());
      if (!batch || !*batch) break;
      const auto* paths = std::get_if<WatchBatch::Paths>(&(*batch)->value);
      if (paths != nullptr && std::find(paths->begin(), paths->end(), file) != paths->end()) break;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - written).count());
  }
}
BENCHMARK(BM_WatchBatchAfterCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_InotifywaitAfterCopy(benchmark::State& state) {
  Scratch dir;
  const fs::path pid_file = dir / ".watcher.pid";
  // It runs until it is killed: its shell leaves its id behind first.
  const std::string command = "echo $$ > '" + pid_file.native() + "'; exec inotifywait -m -r -q -e close_write --format %w%f '" +
                              dir.path().native() + "' 2>/dev/null";
  FILE* watcher = ::popen(command.c_str(), "r");
  if (watcher == nullptr || std::system("command -v inotifywait > /dev/null") != 0) {
    if (watcher != nullptr) ::pclose(watcher);
    state.SkipWithError("inotifywait (inotify-tools) is not installed");
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // its watches are set up
  int n = 0;
  char line[4096];
  for (auto _ : state) {
    const fs::path file = dir / ("copy" + std::to_string(++n) + ".jpg");
    write_photo(file);
    const auto written = Clock::now();
    while (std::fgets(line, sizeof line, watcher) != nullptr) {
      if (std::string(line).find(file.filename().native()) != std::string::npos) break;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - written).count());
  }
  int pid = 0;
  std::ifstream(pid_file) >> pid;
  if (pid > 0) ::kill(pid, SIGTERM);
  ::pclose(watcher);
}
BENCHMARK(BM_InotifywaitAfterCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace quillory

BENCHMARK_MAIN();
