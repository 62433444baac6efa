// The editor's rendering against the command-line tools that do comparable work:
//   a stack of every adjustment plus a crop on a 24 MP image (6000 × 4000), ours on the
//   foreground compute pool, against `vips` linearising, scaling, re-encoding, sharpening and
//   cropping the same image (one process per step, intermediates in /dev/shm, all its threads);
//   the whole file render (decode, stack, JPEG 92, publish) against the same vips chain from the
//   JPEG to a JPEG at Q 92;
//   a straightened copy (exposure, a 5 degree rotation, a 15 MP crop, JPEG 92) from the JPEG
//   against the five-step vips chain that does the same (linearise, gain, back to sRGB, rotate,
//   crop to a JPEG);
//   JPEG writing at quality 92 (4:4:4) against `cjpeg -quality 92 -sample 1x1` from a PPM.
// Tool runs include their process start and file reading; ours starts from memory where said.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/scratch_main.h"
#include "bench/support/straightened_copy.h"
#include "core/compute/compute_pools.h"
#include "core/editor/adjust/adjust.h"
#include "core/editor/edit_stack_apply.h"
#include "core/editor/export/edited_export.h"
#include "core/editor/export/image_encode.h"
#include "core/process/captured_run.h"

namespace {

namespace fs = std::filesystem;
using namespace quillory;

constexpr std::uint32_t kWidth = bench::kPhotoWidth;
constexpr std::uint32_t kHeight = bench::kPhotoHeight;

const DecodedImage& image() {
  static const DecodedImage shared = bench::photo_like();
  return shared;
}

EditStack every_adjustment(bool with_sharpening) {
  Adjust adjust{0.4f, -0.3f, 0.35f, 0.2f, 0.05f, 0.25f, 0.3f, 0.15f, -0.1f, with_sharpening ? 0.5f : 0.0f};
  return {{adjust, CropRotate{100, 100, kWidth - 200, kHeight - 200, 0}}};
}

struct Files {
  fs::path dir;
  fs::path jpeg;
  fs::path ppm;
};

const Files& files() {
  static const Files made = [] {
    Files f;
    f.dir = fs::path("/dev/shm") / ("quillory-editor-bench-" + std::to_string(::getpid()));
    fs::create_directories(f.dir);
    f.jpeg = f.dir / "source.jpg";
    std::ofstream(f.jpeg, std::ios::binary) << *jpeg_encode_rgb(image(), 95);
    f.ppm = f.dir / "source.ppm";
    std::ofstream ppm(f.ppm, std::ios::binary);
    ppm << "P6\n" << kWidth << " " << kHeight << "\n255\n";
    for (std::size_t i = 0; i < image().pixels.size(); i += 4) ppm.write(reinterpret_cast<const char*>(&image().pixels[i]), 3);
    return f;
  }();
  return made;
}

void BM_StackEveryAdjustment24MP(benchmark::State& state) {
  const EditStack stack = every_adjustment(state.range(0) != 0);
  for (auto _ : state) {
    auto out = edit_stack_apply(stack, image(), nullptr);
    benchmark::DoNotOptimize(out->pixels.data());
  }
  state.counters["fg_threads"] = static_cast<double>(compute_pools_read().foreground()->thread_count());
}
BENCHMARK(BM_StackEveryAdjustment24MP)->Arg(0)->Arg(1)->ArgName("sharpen")->Unit(benchmark::kMillisecond)->UseRealTime();

// The per-pixel pass alone on one thread, per megapixel.
void BM_PixelKernelOneThread1MP(benchmark::State& state) {
  Adjust adjust = std::get<Adjust>(every_adjustment(false).ops[0]);
  if (state.range(0) == 0) adjust.saturation = adjust.vibrance = 0;
  std::vector<std::uint8_t> row(image().pixels.begin(), image().pixels.begin() + 1000000 * 4);
  for (auto _ : state) {
    std::vector<std::uint8_t> work = row;
    adjust_pixel_kernel(work, adjust);
    benchmark::DoNotOptimize(work.data());
  }
}
BENCHMARK(BM_PixelKernelOneThread1MP)->Arg(0)->Arg(1)->ArgName("hsv")->Unit(benchmark::kMillisecond);

// Linear light, a gain, back to sRGB, sharpen, crop: the colour and crop work of the stack above.
bool vips_pipeline(const fs::path& source, const fs::path& out) {
  const fs::path d = files().dir;
  return bench::tool_run("/usr/bin/vips", {"colourspace", source, d / "lin.v", "scrgb"}) &&
         bench::tool_run("/usr/bin/vips", {"linear", d / "lin.v", d / "gain.v", "1.32", "0.01"}) &&
         bench::tool_run("/usr/bin/vips", {"colourspace", d / "gain.v", d / "srgb.v", "srgb"}) &&
         bench::tool_run("/usr/bin/vips", {"sharpen", d / "srgb.v", d / "sharp.v"}) &&
         bench::tool_run("/usr/bin/vips", {"extract_area", d / "sharp.v", out, "100", "100", std::to_string(kWidth - 200),
                               std::to_string(kHeight - 200)});
}

void BM_VipsFromMemoryImage24MP(benchmark::State& state) {
  const fs::path source = files().dir / "source.v";
  if (!fs::exists(source) && !bench::tool_run("/usr/bin/vips", {"copy", files().jpeg, source})) {
    state.SkipWithError("vips is not installed (Debian package libvips-tools)");
    return;
  }
  for (auto _ : state) {
    if (!vips_pipeline(source, files().dir / "out.v")) state.SkipWithError("the vips chain failed");
  }
}
BENCHMARK(BM_VipsFromMemoryImage24MP)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderFileToJpeg24MP(benchmark::State& state) {
  const EditStack stack = every_adjustment(true);
  int n = 0;
  for (auto _ : state) {
    const fs::path out = files().dir / ("render-" + std::to_string(n++) + ".jpg");
    if (!edited_export_render(stack, files().jpeg.parent_path(), files().jpeg, out, ExportFormat::jpeg(92), 1, nullptr)) {
      state.SkipWithError("the render failed");
    }
    fs::remove(out);
  }
}
BENCHMARK(BM_RenderFileToJpeg24MP)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VipsFileToJpeg24MP(benchmark::State& state) {
  for (auto _ : state) {
    if (!vips_pipeline(files().jpeg, files().dir / "out.jpg[Q=92]")) state.SkipWithError("the vips chain failed");
  }
}
BENCHMARK(BM_VipsFileToJpeg24MP)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderStraightenedCopy24MP(benchmark::State& state) {
  Adjust exposure;
  exposure.exposure = bench::kStraightenedExposure;
  const EditStack stack{{exposure, CropRotate{bench::kStraightenedX, bench::kStraightenedY, bench::kStraightenedW,
                                              bench::kStraightenedH, bench::kStraightenedDegrees}}};
  int n = 0;
  for (auto _ : state) {
    const fs::path out = files().dir / ("straightened-" + std::to_string(n++) + ".jpg");
    if (auto done = edited_export_render(stack, files().jpeg.parent_path(), files().jpeg, out, ExportFormat::jpeg(92), 1, nullptr); !done) {
      state.SkipWithError(export_error_display(done.error()).c_str());
    }
    fs::remove(out);
  }
  state.counters["fg_threads"] = static_cast<double>(compute_pools_read().foreground()->thread_count());
}
BENCHMARK(BM_RenderStraightenedCopy24MP)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VipsStraightenedCopy24MP(benchmark::State& state) {
  for (auto _ : state) {
    if (!bench::vips_straightened_copy(files().jpeg, files().dir / "s-out.jpg")) {
      state.SkipWithError("the vips chain failed (Debian package libvips-tools)");
    }
  }
}
BENCHMARK(BM_VipsStraightenedCopy24MP)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JpegEncodeQuality92_24MP(benchmark::State& state) {
  for (auto _ : state) {
    auto bytes = jpeg_encode_rgb(image(), 92);
    benchmark::DoNotOptimize(bytes->data());
    state.counters["bytes"] = static_cast<double>(bytes->size());
  }
}
BENCHMARK(BM_JpegEncodeQuality92_24MP)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CjpegQuality92_24MP(benchmark::State& state) {
  const fs::path out = files().dir / "cjpeg.jpg";
  for (auto _ : state) {
    if (!bench::tool_run("/usr/bin/cjpeg", {"-quality", "92", "-sample", "1x1", "-outfile", out, files().ppm})) {
      state.SkipWithError("cjpeg is not installed (Debian package libjpeg-turbo-progs)");
    }
  }
  if (fs::exists(out)) state.counters["bytes"] = static_cast<double>(fs::file_size(out));
}
BENCHMARK(BM_CjpegQuality92_24MP)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PngEncode24MP(benchmark::State& state) {
  for (auto _ : state) {
    auto bytes = png_encode_rgba(image());
    benchmark::DoNotOptimize(bytes->data());
  }
}
BENCHMARK(BM_PngEncode24MP)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return quillory::bench::run_benchmarks_then_remove(argc, argv, [] { return files().dir; });
}
