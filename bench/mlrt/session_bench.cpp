// Session creation and one run of a generated model the size of the face embedder (about
// 260 MB of weights, the embedder's input and output), with the scan threading of this machine.
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <vector>

#include "core/compute/compute_pools.h"
#include "mlrt/runtime_loader.h"
#include "mlrt/session.h"

namespace {

const std::filesystem::path kModel = std::filesystem::path(QUILLORY_BUILD_DIR) / "test-models/bench_embedder.onnx";
const std::filesystem::path kRuntime =
    std::filesystem::path(QUILLORY_BUILD_DIR) / "onnxruntime/node_modules/onnxruntime-node/bin/napi-v6/linux/x64";

quillory::SessionThreading threading() {
  return {quillory::compute_budget().scan_ml_threads, false};
}

bool runtime_ready(benchmark::State& state) {
  auto ready = quillory::ensure_onnx_runtime(quillory::ModelSet{kRuntime, {}, quillory::builtin_runtime_package()});
  if (!ready) state.SkipWithError(ready.error().c_str());
  return static_cast<bool>(ready);
}

void BM_SessionCreate(benchmark::State& state) {
  if (!runtime_ready(state)) return;
  for (auto _ : state) {
    auto session = quillory::InferenceSession::open(kModel, threading());
    if (!session) state.SkipWithError(session.error().display().c_str());
    benchmark::DoNotOptimize(session);
  }
  state.counters["intra_threads"] = static_cast<double>(threading().intra_threads);
}

void BM_SessionRun(benchmark::State& state) {
  if (!runtime_ready(state)) return;
  auto session = quillory::InferenceSession::open(kModel, threading());
  if (!session) {
    state.SkipWithError(session.error().display().c_str());
    return;
  }
  std::vector<float> face(3 * 112 * 112, 0.5f);
  const std::array<std::int64_t, 4> shape{1, 3, 112, 112};
  const quillory::TensorInput input{shape, face};
  for (auto _ : state) {
    auto outputs = (*session)->run(std::span<const quillory::TensorInput>(&input, 1));
    if (!outputs) state.SkipWithError(outputs.error().display().c_str());
    benchmark::DoNotOptimize(outputs);
  }
}

}  // namespace

BENCHMARK(BM_SessionCreate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SessionRun)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
