// Decoding a 24 MP JPEG for a 1024-pixel consumer: the DCT-scaled decode against a full decode
// followed by a resize to the same size.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "core/actions/asset_decode.h"
#include "core/decode/resample.h"
#include "tests/core/actions/action_fixture.h"

namespace {

namespace fs = std::filesystem;

const fs::path& sample() {
  static const fs::path path = [] {
    const fs::path file = fs::temp_directory_path() / "quillory-bench-24mp.jpg";
    std::ofstream(file, std::ios::binary) << quillory::testing::jpeg_bytes(6000, 4000);
    return file;
  }();
  return path;
}

void BM_ScaledDecode(benchmark::State& state) {
  for (auto _ : state) {
    auto image = quillory::decode_source_file_scaled({sample().parent_path(), sample(), 1}, 1024);
    benchmark::DoNotOptimize(image);
  }
}
BENCHMARK(BM_ScaledDecode)->Unit(benchmark::kMillisecond);

void BM_FullDecodeThenResize(benchmark::State& state) {
  for (auto _ : state) {
    auto image = quillory::decode_source_file({sample().parent_path(), sample(), 1});
    const auto fitted = quillory::fit_within(image->width, image->height, 1024);
    auto small = quillory::resample(*image, fitted.width, fitted.height, quillory::ResampleFilter::Triangle);
    benchmark::DoNotOptimize(small);
  }
}
BENCHMARK(BM_FullDecodeThenResize)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
