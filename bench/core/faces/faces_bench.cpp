// The face pass's arithmetic around the models: the detector's input from a large photo, the
// decoding of its maps, the alignment of one face, and clustering against many known faces.
#include <benchmark/benchmark.h>

#include <random>

#include "core/faces/clusterer.h"
#include "core/faces/detector_decode.h"
#include "core/faces/detector_input.h"
#include "core/faces/face_align.h"
#include "core/faces/face_models.h"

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

// One new face against the anchors of a library that already knows that many faces.
void BM_ClustererAddAgainstAnchors(benchmark::State& state) {
  std::mt19937 random(9);
  Clusterer clusterer;
  for (std::int64_t i = 0; i < state.range(0); ++i) clusterer.anchors.push_back({random_embedding(random), Uuid::new_v4()});
  const std::vector<float> face = random_embedding(random);
  for (auto _ : state) benchmark::DoNotOptimize(clusterer_suggest(clusterer, face));
}
BENCHMARK(BM_ClustererAddAgainstAnchors)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Linking a batch of waiting faces: each new one is compared with every face waiting before it.
void BM_ClusterPending(benchmark::State& state) {
  std::mt19937 random(11);
  std::vector<std::vector<float>> faces;
  for (std::int64_t i = 0; i < state.range(0); ++i) faces.push_back(random_embedding(random));
  for (auto _ : state) {
    state.PauseTiming();
    Clusterer clusterer;
    for (const auto& face : faces) clusterer.pending.push_back({face, Uuid::new_v4()});
    state.ResumeTiming();
    benchmark::DoNotOptimize(clusterer_cluster_pending(clusterer));
  }
}
BENCHMARK(BM_ClusterPending)->Arg(256)->Arg(2048)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillory::faces

BENCHMARK_MAIN();
