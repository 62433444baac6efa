// Opening a photo in the editor: the upright preview pixels of a 24 MP JPEG (6000 x 4000,
// orientation 6) at the edges the editor asks for (what a 1500 px stage shows at fit, and the
// light and auto ceilings), the reply buffer included.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "core/actions/editor_preview.h"
#include "tests/core/actions/action_fixture.h"

namespace {

namespace fs = std::filesystem;

const fs::path& sample() {
  static const fs::path path = [] {
    const fs::path file = fs::temp_directory_path() / "quillory-bench-editor-24mp.jpg";
    std::ofstream(file, std::ios::binary) << quillory::testing::jpeg_bytes(6000, 4000);
    return file;
  }();
  return path;
}

void BM_EditorPreviewSource(benchmark::State& state) {
  const auto edge = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    auto image = quillory::editor_preview_source({sample().parent_path(), sample(), 6}, edge);
    auto reply = quillory::sized_pixels_reply(image->width, image->height, image->pixels);
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_EditorPreviewSource)->Arg(1500)->Arg(2048)->Arg(3072)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
