// The face pass's arithmetic around the models: the detector's input from a large photo, the
// decoding of its maps, the alignment of one face, and clustering against many known faces,
// each clustering figure paired with numpy's for the same sum (counters numpy_ms and ratio).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "core/faces/clusterer.h"
#include "core/faces/face_detector.h"
#include "core/faces/face_analyze.h"
#include "core/faces/face_models.h"
#include "core/process/captured_run.h"

namespace quillory::faces {
namespace {

RgbImage noise_photo(std::uint32_t width, std::uint32_t height) {
  std::mt19937 random(3);
  RgbImage photo{std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3), width, height};
  for (std::uint8_t& v : photo.pixels) v = static_cast<std::uint8_t>(random());
  return photo;
}

std::vector<float> random_embedding(std::mt19937& random) {
  std::normal_distribution<float> normal;
  std::vector<float> v(kEmbeddingDim);
  for (float& x : v) x = normal(random);
  embedding_normalize(v);
  return v;
}

// A 4000 x 3000 photo (a JPEG decoded at half scale) into the 640 x 640 tensor.
void BM_DetectorTensor4000x3000(benchmark::State& state) {
  const RgbImage photo = noise_photo(4000, 3000);
  const Letterbox box = detector_letterbox(photo.width, photo.height);
  for (auto _ : state) benchmark::DoNotOptimize(detector_tensor(photo, box));
}
BENCHMARK(BM_DetectorTensor4000x3000)->Unit(benchmark::kMillisecond);

// The nine maps with every anchor of stride 8 above the threshold (a worst case for suppression
// would be quadratic; here they overlap little).
void BM_DetectorDecodeBusyMaps(benchmark::State& state) {
  DetectorOutputs outputs;
  std::mt19937 random(5);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const std::uint32_t strides[] = {8, 16, 32};
  for (int kind = 0; kind < 3; ++kind) {
    for (std::uint32_t stride : strides) {
      const std::size_t n = 2 * (640 / stride) * (640 / stride);
      const std::size_t per = kind == 0 ? 1 : kind == 1 ? 4 : 10;
      std::vector<float> values(n * per);
      for (float& v : values) v = kind == 0 ? (unit(random) < 0.01f ? 0.9f : 0.1f) : unit(random);
      outputs.names.push_back("o");
      outputs.values.push_back(std::move(values));
    }
  }
  for (auto _ : state) benchmark::DoNotOptimize(detector_decode(outputs, {1.0f, 0.5f, 0.4f}));
}
BENCHMARK(BM_DetectorDecodeBusyMaps)->Unit(benchmark::kMicrosecond);

void BM_FaceAlign(benchmark::State& state) {
  const RgbImage photo = noise_photo(2000, 1500);
  std::array<float, 10> landmarks{};
  for (std::size_t i = 0; i < 5; ++i) {
    landmarks[2 * i] = kFaceTemplate[i].x * 3 + 500;
    landmarks[2 * i + 1] = kFaceTemplate[i].y * 3 + 400;
  }
  for (auto _ : state) benchmark::DoNotOptimize(face_align(photo, landmarks));
}
BENCHMARK(BM_FaceAlign)->Unit(benchmark::kMicrosecond);

// numpy's time for the same sum (clustering_numpy.py, one thread), run beside ours in each
// iteration so that both meet the same machine; 0 when python3-numpy cannot be run.
double numpy_seconds(std::string_view mode, std::int64_t n) {
  static const std::filesystem::path script = std::filesystem::path(QUILLORY_SOURCE_DIR) / "bench/core/faces/clustering_numpy.py";
  // The child inherits these: numpy's BLAS on one thread, as ours runs.
  for (const char* variable : {"OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"}) ::setenv(variable, "1", 1);
  const ChildCommand command{"/usr/bin/python3", {script.string(), std::string(mode), std::to_string(n), "5"}};
  auto run = subprocess_run_captured(command, "numpy", std::make_shared<std::atomic<bool>>(false), std::chrono::minutes(5));
  if (!run || run->exit_code != 0) return 0.0;
  return std::strtod(run->stdout_bytes.c_str(), nullptr);
}

template <class Work>
void against_numpy(benchmark::State& state, std::string_view mode, Work work) {
  double ours = 0.0, theirs = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    ours += seconds;
    theirs += numpy_seconds(mode, state.range(0));
  }
  if (theirs == 0.0) return state.SkipWithError("python3-numpy could not be run");
  state.counters["numpy_ms"] = 1000.0 * theirs / static_cast<double>(state.iterations());
  state.counters["ratio"] = ours / theirs;
}

// One new face against the anchors of a library that already knows that many faces.
void BM_ClustererSuggestAgainstAnchors(benchmark::State& state) {
  std::mt19937 random(9);
  Clusterer clusterer;
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    clusterer_add_anchor(clusterer, {random_embedding(random), Uuid::new_v4(), Uuid::new_v4()});
  }
  const std::vector<float> face = random_embedding(random);
  against_numpy(state, "suggest", [&] { benchmark::DoNotOptimize(clusterer_suggest(clusterer, face)); });
}
BENCHMARK(BM_ClustererSuggestAgainstAnchors)->Arg(100'000)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// Linking a batch of waiting faces: each new one is compared with every face waiting before it.
void BM_ClusterPending(benchmark::State& state) {
  std::mt19937 random(11);
  std::vector<std::vector<float>> faces;
  for (std::int64_t i = 0; i < state.range(0); ++i) faces.push_back(random_embedding(random));
  Clusterer clusterer;
  against_numpy(state, "link", [&] {
    clusterer = Clusterer{};
    for (const auto& face : faces) {
      clusterer.pending_embeddings.push(face);
      clusterer.pending_faces.push_back(Uuid::new_v4());
    }
    benchmark::DoNotOptimize(clusterer_cluster_pending(clusterer));
  });
}
BENCHMARK(BM_ClusterPending)->Arg(2048)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillory::faces

BENCHMARK_MAIN();
