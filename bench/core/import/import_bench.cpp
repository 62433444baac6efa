// Importing a folder in place, side by side with the same work done by tools:
//   200 JPEGs of 12 and 24 megapixels and 10 short videos catalogued in place at the import's own
//   parallelism (hash, EXIF, decode, thumbnail, ffmpeg's first frame, rows), against `b3sum` over
//   the files followed by `vipsthumbnail --size 512 -o %s.webp[Q=85]` through `xargs -P` at the
//   same parallelism;
//   three movies of some GB each imported in place, with the process's peak resident memory.
// Run the movies on their own (--benchmark_filter=Movies) for a peak that is theirs alone. The
// samples are made at start with ffmpeg; QUILLORY_BENCH_PHOTOS sets a smaller photo count.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "bench/support/import_in_place.h"
#include "bench/support/reference_tools.h"
#include "bench/support/scratch_main.h"
#include "core/compute/task.h"
#include "core/import/import_job.h"
#include "core/library/catalog.h"
#include "core/library/device_context.h"
#include "core/process/captured_run.h"

namespace fs = std::filesystem;
using namespace quillory;

namespace {

constexpr int kVideos = 10;
constexpr int kMovies = 3;

int photo_count() {
  const char* set = std::getenv("QUILLORY_BENCH_PHOTOS");
  return set != nullptr ? std::max(2, std::atoi(set)) : 200;
}

bool run_tool(ChildCommand command) { return bench::reference_tool_run(std::move(command)); }

bool ffmpeg(std::vector<std::string> args) {
  args.insert(args.begin(), {"-nostdin", "-loglevel", "error", "-y"});
  return run_tool(ChildCommand{"/usr/bin/ffmpeg", std::move(args)});
}

const fs::path& work_dir() {
  static const fs::path dir = fs::temp_directory_path() / ("quillory-import-bench-" + std::to_string(::getpid()));
  return dir;
}

// The library folder with its samples; made on first use. Noise keeps the JPEGs near the size of
// real photos.
fs::path samples(const std::string& name) {
  const fs::path root = work_dir() / name;
  if (fs::exists(root / ".quillory")) return root;
  fs::create_directories(root / "photos");
  if (name == "folder") {
    const int half = photo_count() / 2;
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=4000x3000:rate=1", "-vf", "noise=alls=14:allf=t", "-frames:v",
            std::to_string(half), "-q:v", "3", (root / "photos" / "m12-%03d.jpg").string()});
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=6000x4000:rate=1", "-vf", "noise=alls=14:allf=t", "-frames:v",
            std::to_string(photo_count() - half), "-q:v", "3", (root / "photos" / "m24-%03d.jpg").string()});
    for (int i = 0; i < kVideos; ++i) {
      ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30", "-t", "4", "-vf",
              "hue=h=" + std::to_string(i * 30), "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
              (root / "photos" / ("clip" + std::to_string(i) + ".mp4")).string()});
    }
  } else {
    // Uncompressed, so a minute of video is some GB and quick to write.
    for (int i = 0; i < kMovies; ++i) {
      ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30", "-t", "25", "-vf",
              "hue=h=" + std::to_string(i * 60), "-c:v", "rawvideo", "-pix_fmt", "yuv420p",
              (root / "photos" / ("movie" + std::to_string(i) + ".mov")).string()});
    }
  }
  fs::create_directories(root / ".quillory");
  return root;
}

std::vector<fs::path> files_in(const fs::path& root) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(root / "photos")) out.push_back(entry.path());
  std::sort(out.begin(), out.end());
  return out;
}

// One in-place import of every file into a catalogue of its own, with no thumbnails left from a
// run before; `failure` gets the first file's failure.
ImportStats import_in_place(const fs::path& root, const std::vector<fs::path>& files, int run,
                            std::shared_ptr<std::string> failure) {
  fs::remove_all(root / ".quillory" / "thumbnails");
  const fs::path catalogue = work_dir() / ("catalog-" + std::to_string(run) + ".db");
  return bench::import_in_place_run(root, files, catalogue, std::move(failure));
}

void report_files(benchmark::State& state, std::size_t files) {
  state.counters["files"] = static_cast<double>(files);
  state.counters["files_per_s"] =
      benchmark::Counter(static_cast<double>(files) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ImportFolderInPlace(benchmark::State& state) {
  const fs::path root = samples("folder");
  const std::vector<fs::path> files = files_in(root);
  if (files.size() != static_cast<std::size_t>(photo_count() + kVideos)) {
    return state.SkipWithError("the samples could not be made with ffmpeg");
  }
  int run = 0;
  auto failure = std::make_shared<std::string>();
  for (auto _ : state) {
    const ImportStats stats = import_in_place(root, files, ++run, failure);
    if (stats.imported_photos + stats.imported_videos != files.size()) return state.SkipWithError(failure->c_str());
  }
  state.counters["permits"] = static_cast<double>(import_permits());
  report_files(state, files.size());
}
BENCHMARK(BM_ImportFolderInPlace)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_B3sumThenVipsthumbnailWithXargs(benchmark::State& state) {
  const fs::path root = samples("folder");
  const std::vector<fs::path> files = files_in(root);
  const fs::path all = work_dir() / "all.txt";
  const fs::path photos = work_dir() / "photos.txt";
  {
    std::ofstream all_out(all);
    std::ofstream photos_out(photos);
    for (const fs::path& file : files) {
      all_out << file.string() << '\n';
      if (file.extension() == ".jpg") photos_out << file.string() << '\n';
    }
  }
  const auto parallel = static_cast<unsigned>(import_permits());
  const fs::path out = work_dir() / "vips";
  bool ok = true;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    fs::create_directories(out);
    state.ResumeTiming();
    ok = ok && run_tool(ChildCommand{"/usr/bin/xargs", {"-a", all.string(), "b3sum"}}) &&
         bench::vipsthumbnail_each(photos, parallel, out);
  }
  if (!ok) state.SkipWithError("b3sum or vipsthumbnail failed or is not installed");
  state.counters["permits"] = static_cast<double>(import_permits());
  report_files(state, files.size());
}
BENCHMARK(BM_B3sumThenVipsthumbnailWithXargs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ImportMoviesInPlace(benchmark::State& state) {
  const fs::path root = samples("movies");
  const std::vector<fs::path> files = files_in(root);
  if (files.size() != kMovies) return state.SkipWithError("the movies could not be made with ffmpeg");
  std::uintmax_t bytes = 0;
  for (const fs::path& file : files) bytes += fs::file_size(file);
  int run = 0;
  auto failure = std::make_shared<std::string>();
  for (auto _ : state) {
    const ImportStats stats = import_in_place(root, files, ++run, failure);
    if (stats.imported_videos != files.size()) return state.SkipWithError(failure->c_str());
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["movie_gib"] = static_cast<double>(bytes) / (1u << 30);
  state.counters["peak_rss_mib"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  report_files(state, files.size());
}
BENCHMARK(BM_ImportMoviesInPlace)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  return quillory::bench::run_benchmarks_then_remove(argc, argv, work_dir);
}
