// Preview decoding against the command-line tools that do the same job:
//   a 24 MP JPEG to a 512-pixel preview: ours (DCT-scaled) vs `djpeg -scale 1/4` (and 1/8) and
//   `vipsthumbnail --size 512` with VIPS_CONCURRENCY=1;
//   a 12 MP HEIC to a 512-pixel preview: ours vs `heif-convert` (full size, JPEG out).
// The fixtures are generated at start with cjpeg and heif-enc. Tool runs include their process
// start and their output encoding; ours starts from the bytes in memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/decode/heif_codec.h"
#include "core/decode/jpeg_png_decoder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs a tool with an argument vector (no shell), its output discarded; true on exit status 0.
bool run(std::vector<std::string> args, const std::vector<std::string>& extra_env = {}) {
  std::vector<char*> argv;
  for (auto& a : args) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  std::vector<std::string> env_text(extra_env);
  std::vector<char*> envp;
  for (auto& e : env_text) {
    envp.push_back(e.data());
  }
  for (char** e = environ; *e != nullptr; ++e) {
    envp.push_back(*e);
  }
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    return false;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A photo-like picture: smooth gradients with some texture, so the codecs see realistic data.
void write_ppm(const fs::path& path, unsigned width, unsigned height) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  std::vector<unsigned char> row(std::size_t{width} * 3);
  unsigned seed = 12345;
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      seed = seed * 1103515245u + 12345u;
      const unsigned noise = (seed >> 16) & 0x1F;
      row[x * 3] = static_cast<unsigned char>((x * 255 / width + noise) & 0xFF);
      row[x * 3 + 1] = static_cast<unsigned char>((y * 255 / height + noise) & 0xFF);
      row[x * 3 + 2] = static_cast<unsigned char>(((x + y) / 16 + noise) & 0xFF);
    }
    out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
  }
}

std::vector<std::uint8_t> read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Fixtures {
  fs::path dir;
  fs::path jpeg;
  fs::path heic;
  std::vector<std::uint8_t> jpeg_bytes;
  std::vector<std::uint8_t> heic_bytes;

  Fixtures() {
    char pattern[] = "/tmp/quillory-decode-bench-XXXXXX";
    dir = mkdtemp(pattern);
    jpeg = dir / "photo-24mp.jpg";
    heic = dir / "photo-12mp.heic";
    write_ppm(dir / "a.ppm", 6000, 4000);
    run({"cjpeg", "-quality", "90", "-outfile", jpeg.string(), (dir / "a.ppm").string()});
    write_ppm(dir / "b.ppm", 4032, 3024);
    run({"cjpeg", "-quality", "95", "-outfile", (dir / "b.jpg").string(),
         (dir / "b.ppm").string()});
    run({"heif-enc", "-q", "80", "-o", heic.string(), (dir / "b.jpg").string()});
    jpeg_bytes = read_all(jpeg);
    heic_bytes = read_all(heic);
  }
  ~Fixtures() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

const Fixtures& fixtures() {
  static const Fixtures f;
  return f;
}

void BM_OurJpegPreview512(benchmark::State& state) {
  const auto& f = fixtures();
  const quillory::JpegPngDecoder decoder;
  for (auto _ : state) {
    auto preview = decoder.decode_preview_sized(f.jpeg_bytes, 512);
    if (!preview) {
      state.SkipWithError(preview.error().text().c_str());
      break;
    }
    benchmark::DoNotOptimize(preview->image.pixels.data());
  }
}

void BM_Djpeg(benchmark::State& state, const char* scale) {
  const auto& f = fixtures();
  const std::string out = (f.dir / "djpeg.ppm").string();
  for (auto _ : state) {
    if (!run({"djpeg", "-scale", scale, "-outfile", out, f.jpeg.string()})) {
      state.SkipWithError("djpeg failed or is not installed");
      break;
    }
  }
}

void BM_Vipsthumbnail512(benchmark::State& state) {
  const auto& f = fixtures();
  const std::string out = (f.dir / "vips_%s.jpg").string();
  for (auto _ : state) {
    if (!run({"vipsthumbnail", f.jpeg.string(), "--size", "512", "-o", out},
             {"VIPS_CONCURRENCY=1"})) {
      state.SkipWithError("vipsthumbnail failed or is not installed");
      break;
    }
  }
}

void BM_OurHeicPreview512(benchmark::State& state) {
  const auto& f = fixtures();
  const quillory::HeicDecoder decoder;
  for (auto _ : state) {
    auto preview = decoder.decode_preview(f.heic_bytes, 512);
    if (!preview) {
      state.SkipWithError(preview.error().text().c_str());
      break;
    }
    benchmark::DoNotOptimize(preview->pixels.data());
  }
}

void BM_HeifConvert(benchmark::State& state) {
  const auto& f = fixtures();
  const std::string out = (f.dir / "heif.jpg").string();
  for (auto _ : state) {
    if (!run({"heif-convert", "-q", "90", f.heic.string(), out})) {
      state.SkipWithError("heif-convert failed or is not installed");
      break;
    }
  }
}

}  // namespace

BENCHMARK(BM_OurJpegPreview512)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Djpeg, scale_1_4, "1/4")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Djpeg, scale_1_8, "1/8")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Vipsthumbnail512)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OurHeicPreview512)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeifConvert)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
