// Thumbnail making and serving:
//   a folder of 20 24-megapixel JPEGs to 512-pixel WebP thumbnails on all background threads
//   (read, reduced-size decode, Lanczos-3, WebP at quality 85, written as new files) against
//   `vipsthumbnail --size 512 -o %s.webp[Q=85]` run through `xargs -P` at the same parallelism;
//   one thumbnail served from disk through the scheme handler, p50 and p99 of the request time.
// The JPEGs are made at start with ffmpeg. Tool runs include their process starts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <latch>

#include "bench/support/reference_tools.h"
#include "bench/support/scratch_main.h"
#include "core/compute/compute_pools.h"
#include "core/compute/task.h"
#include "core/decode/decoder_registry.h"
#include "core/library/library_paths.h"
#include "core/process/captured_run.h"
#include "core/thumbnails/make/thumb_make.h"
#include "core/thumbnails/make/thumb_protocol.h"
#include "platform/files.h"

namespace fs = std::filesystem;
using namespace quillory;

namespace {

constexpr int kPhotos = 20;

bool run_tool(ChildCommand command) { return bench::reference_tool_run(std::move(command), std::chrono::minutes(10)); }

const fs::path& work_dir() {
  static const fs::path dir = [] {
    fs::path path = fs::temp_directory_path() / ("quillory-thumbs-bench-" + std::to_string(::getpid()));
    fs::create_directories(path / "photos");
    // Noise keeps the JPEGs near the size of real photos (a flat test card compresses to little).
    run_tool(ChildCommand{"/usr/bin/ffmpeg",
                          {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc2=size=6000x4000:rate=1",
                           "-vf", "noise=alls=14:allf=t", "-frames:v", std::to_string(kPhotos), "-q:v", "3",
                           (path / "photos" / "img%02d.jpg").string()}});
    return path;
  }();
  return dir;
}

std::vector<fs::path> photos() {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(work_dir() / "photos")) out.push_back(entry.path());
  std::sort(out.begin(), out.end());
  return out;
}

void BM_ThumbnailsOnBackgroundThreads(benchmark::State& state) {
  const std::vector<fs::path> files = photos();
  if (files.size() != kPhotos) return state.SkipWithError("the JPEGs could not be made with ffmpeg");
  std::shared_ptr<ThreadPool> pool = compute_pools_read().background();
  const fs::path out = work_dir() / "ours";
  std::atomic<int> failures{0};
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    fs::create_directories(out);
    state.ResumeTiming();
    // Jobs go to the pool's own threads only, so the calling thread adds no parallelism.
    std::latch done(static_cast<std::ptrdiff_t>(files.size()));
    for (const fs::path& file : files) {
      pool->submit([&, file] {
        auto bytes = platform::read_file(file);
        const Bytes view(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
        PreviewResult preview = decode_image_preview(view, file.native(), kThumbSize);
        if (!preview || !thumb_make_file(std::move(preview->image), out / (file.stem().string() + ".webp"))) {
          ++failures;
        }
        done.count_down();
      });
    }
    done.wait();
  }
  if (failures > 0) state.SkipWithError("a thumbnail failed");
  state.counters["threads"] = static_cast<double>(pool->thread_count());
  state.counters["thumbs_per_s"] =
      benchmark::Counter(static_cast<double>(files.size()) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThumbnailsOnBackgroundThreads)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_VipsthumbnailWithXargs(benchmark::State& state) {
  const std::vector<fs::path> files = photos();
  if (files.size() != kPhotos) return state.SkipWithError("the JPEGs could not be made with ffmpeg");
  const unsigned threads = static_cast<unsigned>(compute_pools_read().background()->thread_count());
  const fs::path list = work_dir() / "list.txt";
  {
    std::ofstream out(list);
    for (const fs::path& file : files) out << file.string() << '\n';
  }
  const fs::path out = work_dir() / "vips";
  bool ok = true;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    fs::create_directories(out);
    state.ResumeTiming();
    ok = ok && bench::vipsthumbnail_each(list, threads, out);
  }
  if (!ok) state.SkipWithError("vipsthumbnail failed or is not installed");
  state.counters["threads"] = threads;
  state.counters["thumbs_per_s"] =
      benchmark::Counter(static_cast<double>(files.size()) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VipsthumbnailWithXargs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

class NoAssets final : public ThumbAssets {
 public:
  Result<std::optional<Uuid>, std::string> asset_for_hash(const ContentHash&) const override {
    return std::optional<Uuid>();
  }
  Result<ThumbDecodeSource, std::string> decode_source(const Uuid&) const override {
    return make_unexpected(std::string("no assets"));
  }
};

void BM_SchemeServesAThumbnailFromDisk(benchmark::State& state) {
  const fs::path root = work_dir() / "library";
  const fs::path thumb = thumb_file_path(root, ContentHash(), kThumbSize);
  fs::create_directories(thumb.parent_path());
  DecodedImage picture{std::vector<std::uint8_t>(512u * 384u * 4u, 128), 512, 384};
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = static_cast<std::uint8_t>(i * 7 % 251);
  if (!thumb_make_file(picture, thumb)) return state.SkipWithError("the thumbnail could not be written");
  const ThumbLibrary library{root, thumb_store_new(root, work_dir() / "cache", 2'000'000'000, false),
                             std::make_shared<NoAssets>()};
  const std::string path = thumb.string();
  std::vector<double> micros;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto answer = block_on(thumb_protocol_handle(path, library));
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    if (!answer || answer->status != 200) return state.SkipWithError("the thumbnail was not served");
    benchmark::DoNotOptimize(answer->body.data());
  }
  std::sort(micros.begin(), micros.end());
  state.counters["p50_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[micros.size() * 99 / 100];
  state.counters["bytes"] = static_cast<double>(fs::file_size(thumb));
}
BENCHMARK(BM_SchemeServesAThumbnailFromDisk)->Unit(benchmark::kMicrosecond)->Iterations(5000);

}  // namespace

int main(int argc, char** argv) {
  return quillory::bench::run_benchmarks_then_remove(argc, argv, work_dir);
}
