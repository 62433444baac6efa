// Saving a straightened copy as the user waits for it: editor_save_copy through the page's
// WebSocket (render of exposure, a 5 degree turn and a 15 MP crop of a 24 MP JPEG, the JPEG at
// quality 92, then the import of the copy with its hash and thumbnail), against the five-step
// vips chain that makes the same picture (linearise, gain, back to sRGB, rotate, crop to a JPEG).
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

const std::string& source_bytes() {
  static const std::string bytes = jpeg_encode_rgb(bench::photo_like(), 95).value();
  return bytes;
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

void BM_SaveStraightenedCopyThroughTheSocket(benchmark::State& state) {
  quillory::testing::TestComputer computer;
  quillory::testing::WireProgram program(computer.state());
  const fs::path root = computer.dir / "Library";
  program.ok("library_create", Json{{"path", root.native()}});
  // Each round saves from a photo of its own, so the copy is always a new asset.
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path photo = computer.dir / ("photo-" + std::to_string(round++) + ".jpg");
    std::string bytes = source_bytes();
    bytes.append(std::to_string(round));  // a trailing byte after the image: another hash, the same picture
    std::ofstream(photo, std::ios::binary) << bytes;
    program.ok("import_paths", Json{{"paths", {photo.native()}}, {"importerOffsetMinutes", 0}, {"onEvent", {{"channel", 2}}}});
    const std::vector<std::string> ids = quillory::testing::catalogue_rows(
        *program.state, "SELECT id FROM assets WHERE filename = '" + photo.filename().string() + "'");
    state.ResumeTiming();
    const Json saved = program.page->call(
        "editor_save_copy", Json{{"id", ids.at(0)}, {"stack", straightened_stack()}, {"onProgress", {{"channel", 1}}}});
    if (!saved.contains("ok") || saved["ok"].is_null()) state.SkipWithError(json_write_compact(saved).c_str());
  }
}
BENCHMARK(BM_SaveStraightenedCopyThroughTheSocket)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// vips gets its intermediates in memory (/dev/shm), the most it can be given.
void BM_VipsStraightenedCopy(benchmark::State& state) {
  const fs::path dir = fs::path("/dev/shm") / ("quillory-save-copy-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path source = dir / "source.jpg";
  std::ofstream(source, std::ios::binary) << source_bytes();
  for (auto _ : state) {
    if (!bench::vips_straightened_copy(source, dir / "out.jpg")) {
      state.SkipWithError("the vips chain failed (Debian package libvips-tools)");
    }
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_VipsStraightenedCopy)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
