// The cost a caller pays per log line (filter, format, hand-over to the writer's queue), with one
// and with eight threads logging at once, and for an event the level filter turns away.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/observability/daily_log_file.h"
#include "core/observability/logging.h"
#include "core/observability/log.h"
#include "core/observability/log_filter.h"
#include "core/observability/log_writer.h"

namespace {

using namespace quillory;

std::shared_ptr<LogLineQueue> g_queue;

void BM_LogInfoLine(benchmark::State& state) {
  const std::uint64_t dropped_before = g_queue->dropped();
  const std::string path = "/photos/2026/12/IMG_" + std::to_string(state.thread_index()) + ".JPG";
  for (auto _ : state) {
    log_info("quillory::import", "[import] placed file", {{"path", path}, {"bytes", "4821337"}});
  }
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) {
    state.counters["dropped_total"] = static_cast<double>(g_queue->dropped() - dropped_before);
  }
}
BENCHMARK(BM_LogInfoLine)->Threads(1)->Threads(8)->UseRealTime();

void BM_LogDebugFilteredOut(benchmark::State& state) {
  for (auto _ : state) log_debug("quillory::import", "[import] probing", {{"path", "/photos/a.jpg"}});
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogDebugFilteredOut)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  std::string folder = (std::filesystem::temp_directory_path() / "quillory-logbench-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return 1;
  auto file = DailyLogFile::open(std::filesystem::path(folder), std::chrono::system_clock::now());
  if (!file) return 1;
  g_queue = std::make_shared<LogLineQueue>();
  auto writer = LogWriter::start(g_queue, std::move(*file));
  if (!writer) return 1;
  log_subscriber_install(std::make_unique<FileLogSubscriber>(LogFilter::info_default(), g_queue));

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  writer->reset();
  std::filesystem::remove_all(folder);
  return 0;
}
