// The RAW bridge per call, against LibRaw's own sample programs on the same file: preview
// extraction (simple_dcraw -e) and full development (dcraw_emu, output to /dev/null). The
// programs' figures include starting a process and writing their output.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <jpeglib.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/decode/rawlink_loader.h"
#include "tests/support/dng_writer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Sample {
  std::vector<std::uint8_t> bytes;
  fs::path path;
};

// A 12-megapixel mosaic with a 1500 x 1000 embedded JPEG, written once per run.
const Sample& sample() {
  static const Sample s = [] {
    Sample out;
    out.bytes = quillory::testing::write_dng({.width = 4000, .height = 3000,
                                              .preview = quillory::testing::DngPreview::Jpeg,
                                              .preview_width = 1500, .preview_height = 1000});
    out.path = fs::temp_directory_path() / ("quillory-rawlink-bench-" +
                                            std::to_string(getpid()) + ".dng");
    std::ofstream(out.path, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.bytes.data()),
               static_cast<std::streamsize>(out.bytes.size()));
    std::atexit([] {
      std::error_code ignored;
      fs::remove(sample().path, ignored);
      fs::remove(sample().path.string() + ".thumb.jpg", ignored);
    });
    return out;
  }();
  return s;
}

const quillory::RawlinkBridge& bridge() {
  static const quillory::RawlinkBridge b = quillory::RawlinkBridge::load(
      {fs::path(QUILLORY_BUILD_DIR) / quillory::kRawlinkFileName});
  return b;
}

// Runs a program with its output sent to /dev/null; false when it cannot run or fails.
bool run_quietly(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What passing the embedded JPEG through saves: decoding it and encoding it again at 90.
std::size_t decode_and_reencode(const std::vector<std::uint8_t>& jpeg) {
  jpeg_decompress_struct in;
  jpeg_error_mgr in_err;
  in.err = jpeg_std_error(&in_err);
  jpeg_create_decompress(&in);
  jpeg_mem_src(&in, jpeg.data(), jpeg.size());
  jpeg_read_header(&in, TRUE);
  in.out_color_space = JCS_RGB;
  jpeg_start_decompress(&in);
  const std::size_t stride = std::size_t{in.output_width} * 3;
  std::vector<std::uint8_t> rgb(stride * in.output_height);
  while (in.output_scanline < in.output_height) {
    JSAMPROW row = rgb.data() + in.output_scanline * stride;
    jpeg_read_scanlines(&in, &row, 1);
  }
  const std::uint32_t width = in.output_width;
  const std::uint32_t height = in.output_height;
  jpeg_finish_decompress(&in);
  jpeg_destroy_decompress(&in);
  return quillory::testing::encode_rgb_jpeg(rgb, width, height, 90).size();
}

double process_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Develops the sample in every iteration and reports how many cores the process kept busy on
// average (CPU seconds of all threads per wall second): the thread limit at work.
void develop_loop(benchmark::State& state) {
  const double cpu_start = process_cpu_seconds();
  const auto wall_start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto image = bridge().decode(sample().bytes);
    if (!image) state.SkipWithError(image.error().text().c_str());
    benchmark::DoNotOptimize(image);
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall_start;
  if (state.thread_index() == 0) {
    state.counters["busy_cores"] = (process_cpu_seconds() - cpu_start) / wall.count();
  }
}

void BM_BridgePreview(benchmark::State& state) {
  for (auto _ : state) {
    auto jpeg = bridge().preview(sample().bytes);
    if (!jpeg) state.SkipWithError(jpeg.error().text().c_str());
    benchmark::DoNotOptimize(jpeg);
  }
}
BENCHMARK(BM_BridgePreview)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreviewDecodeAndReencodeQ90(benchmark::State& state) {
  const auto jpeg = bridge().preview(sample().bytes);
  if (!jpeg) {
    state.SkipWithError(jpeg.error().text().c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(decode_and_reencode(*jpeg));
}
BENCHMARK(BM_PreviewDecodeAndReencodeQ90)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SimpleDcrawExtractThumbnail(benchmark::State& state) {
  for (auto _ : state) {
    if (!run_quietly({"simple_dcraw", "-e", sample().path.string()})) {
      state.SkipWithError("simple_dcraw -e failed (is libraw-bin installed?)");
      break;
    }
  }
}
BENCHMARK(BM_SimpleDcrawExtractThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BridgeDimensions(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bridge().dimensions(sample().bytes));
}
BENCHMARK(BM_BridgeDimensions)->Unit(benchmark::kMillisecond)->UseRealTime();

// Without a thread limit LibRaw's OpenMP regions use every core, as dcraw_emu does.
void BM_BridgeDevelopNoLimit(benchmark::State& state) { develop_loop(state); }
BENCHMARK(BM_BridgeDevelopNoLimit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_DcrawEmuDevelop(benchmark::State& state) {
  for (auto _ : state) {
    if (!run_quietly({"dcraw_emu", "-Z", "-", sample().path.string()})) {
      state.SkipWithError("dcraw_emu failed (is libraw-bin installed?)");
      break;
    }
  }
}
BENCHMARK(BM_DcrawEmuDevelop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// With the program's limit set, the whole develop stays on the given number of pool threads.
void BM_BridgeDevelopPool(benchmark::State& state) {
  if (!bridge().set_thread_limit(static_cast<std::size_t>(state.range(0)))) {
    state.SkipWithError("the bridge refused the thread limit");
    return;
  }
  develop_loop(state);
}
// One caller on a one-thread pool; four callers at once on a four-thread pool (each develop
// runs on one pool thread, so the four run side by side).
BENCHMARK(BM_BridgeDevelopPool)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_BridgeDevelopPool)->Arg(4)->Threads(4)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
