// Saving a straightened copy as the user waits for it: editor_save_copy through the page's
// WebSocket (render of exposure, a 5 degree turn and a 15 MP crop of a 24 MP JPEG, the JPEG at
// quality 92, then the import of the copy with its hash and thumbnail), against the five-step
// vips chain that makes the same picture (linearise, gain, back to sRGB, rotate, crop to a JPEG),
// the two interleaved round by round.
//
// Asio's epoll reactor, inlined here from the socket operations, trips GCC 12's
// null-dereference analysis on a thread-info pointer that Asio checks before use.
#pragma GCC diagnostic ignored "-Wnull-dereference"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/straightened_copy.h"
#include "core/editor/export/image_encode.h"
#include "tests/app/commands/catalogue_rows.h"
#include "tests/app/commands/wire_program.h"
#include "tests/app/opening/library_fixture.h"

// The program server harness, as the command tests link it.
#include "tests/app/shell/shell_test_support.cpp"

namespace {

namespace fs = std::filesystem;
using namespace quillory;

// Strong grain, as a photo taken in dim light has: the saved copy's JPEG and its import meet a
// real photo's amount of detail.
constexpr int kNoisyGrain = 40;

std::string source_bytes(std::uint32_t seed) {
  return jpeg_encode_rgb(bench::photo_like(seed, kNoisyGrain), 95).value();
}

Json straightened_stack() {
  return Json{{"ops",
               {{{"type", "adjust"}, {"exposure", bench::kStraightenedExposure}},
                {{"type", "crop_rotate"},
                 {"rect_x", bench::kStraightenedX},
                 {"rect_y", bench::kStraightenedY},
                 {"rect_w", bench::kStraightenedW},
                 {"rect_h", bench::kStraightenedH},
                 {"rotation_deg", bench::kStraightenedDegrees}}}}};
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each round saves through the socket, then runs the vips chain on the same picture, so that
// both meet the same machine; the counters give each side's mean and their ratio.
void BM_SaveStraightenedCopyThroughTheSocket(benchmark::State& state) {
  quillory::testing::TestComputer computer;
  quillory::testing::WireProgram program(computer.state());
  const fs::path root = computer.dir / "Library";
  program.ok("library_create", Json{{"path", root.native()}});
  // vips gets its intermediates in memory (/dev/shm), the most it can be given.
  const fs::path shm = fs::path("/dev/shm") / ("quillory-save-copy-bench-" + std::to_string(::getpid()));
  fs::create_directories(shm);
  double ours = 0.0, theirs = 0.0;
  // Each round saves from a picture of its own (its own grain), so that the copy is always a new
  // asset whose import makes its thumbnail, never a duplicate that is skipped.
  std::uint32_t round = 0;
  for (auto _ : state) {
    const fs::path photo = computer.dir / ("photo-" + std::to_string(round) + ".jpg");
    const std::string bytes = source_bytes(++round);
    std::ofstream(photo, std::ios::binary) << bytes;
    std::ofstream(shm / "source.jpg", std::ios::binary) << bytes;
    program.ok("import_paths", Json{{"paths", {photo.native()}}, {"importerOffsetMinutes", 0}, {"onEvent", {{"channel", 2}}}});
    const std::vector<std::string> ids = quillory::testing::catalogue_rows(
        *program.state, "SELECT id FROM assets WHERE filename = '" + photo.filename().string() + "'");
    const auto started = std::chrono::steady_clock::now();
    const Json saved = program.page->call(
        "editor_save_copy", Json{{"id", ids.at(0)}, {"stack", straightened_stack()}, {"onProgress", {{"channel", 1}}}});
    const double took = seconds_since(started);
    if (!saved.contains("ok") || saved["ok"].is_null()) return state.SkipWithError(json_write_compact(saved).c_str());
    const auto assets = quillory::testing::catalogue_rows(*program.state, "SELECT count(*) FROM assets");
    if (assets.at(0) != std::to_string(2 * round)) return state.SkipWithError("the saved copy was not catalogued as a new photo");
    const auto vips_started = std::chrono::steady_clock::now();
    if (!bench::vips_straightened_copy(shm / "source.jpg", shm / "out.jpg")) {
      return state.SkipWithError("the vips chain failed (Debian package libvips-tools)");
    }
    theirs += seconds_since(vips_started);
    ours += took;
    state.SetIterationTime(took);
  }
  fs::remove_all(shm);
  state.counters["ours_ms"] = 1000.0 * ours / static_cast<double>(state.iterations());
  state.counters["vips_ms"] = 1000.0 * theirs / static_cast<double>(state.iterations());
  state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_SaveStraightenedCopyThroughTheSocket)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
