// The text engine's arithmetic around the models on a photo-sized input: preparing the
// detector's input from a 12 MP photo, turning a 960 x 736 map with many text-like blobs into
// boxes, and cutting lines out for the recogniser.
#include <benchmark/benchmark.h>

#include <random>

#include "core/ocr/db_postprocess.h"
#include "core/ocr/detector_input.h"
#include "core/ocr/line_recognition.h"

namespace {

using namespace quillory;

const DecodedImage& photo() {
  static const DecodedImage image = [] {
    DecodedImage out{std::vector<std::uint8_t>(std::size_t{4032} * 3024 * 4), 4032, 3024};
    std::mt19937 random(3);
    for (auto& byte : out.pixels) byte = static_cast<std::uint8_t>(random());
    return out;
  }();
  return image;
}

// Rows of word-sized blobs, as a page of text gives.
const std::vector<float>& text_map() {
  static const std::vector<float> map = [] {
    std::vector<float> out(std::size_t{960} * 736, 0.05f);
    for (std::uint32_t row = 8; row + 14 < 736; row += 24) {
      for (std::uint32_t x = 8; x + 40 < 960; x += 56) {
        for (std::uint32_t y = row; y < row + 14; ++y) {
          for (std::uint32_t dx = 0; dx < 40; ++dx) out[std::size_t{y} * 960 + x + dx] = 0.9f;
        }
      }
    }
    return out;
  }();
  return map;
}

void BM_DetectorInput12MP(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ocr_det_preprocess(photo()));
}
BENCHMARK(BM_DetectorInput12MP)->Unit(benchmark::kMillisecond);

void BM_BoxesFromTextMap(benchmark::State& state) {
  const DbMapping mapping{960.0f / 4032.0f, 736.0f / 3024.0f, 4032, 3024};
  for (auto _ : state) benchmark::DoNotOptimize(db_boxes_from_map(text_map(), 960, 736, mapping, DbParams{}));
}
BENCHMARK(BM_BoxesFromTextMap)->Unit(benchmark::kMillisecond);

void BM_LineCropAndInput(benchmark::State& state) {
  const Quad quad{1000, 1000, 1800, 1010, 1798, 1090, 998, 1080};
  for (auto _ : state) benchmark::DoNotOptimize(ocr_rec_preprocess(ocr_line_crop(photo(), quad)));
}
BENCHMARK(BM_LineCropAndInput)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
