// One thumbnail the way an import makes it, side by side with the tool a user would run instead,
// each pair interleaved in one run (ratio = ours / theirs):
//   the first frame of a 4K H.264 video through the import's video stage (ffmpeg's frame, the
//   512-pixel Lanczos-3 reduction, WebP at quality 85, the file written) against
//   `ffmpeg -ss 0 -i F -frames:v 1 -vf scale=512:-2 out.webp`;
//   a 12-megapixel iPhone HEIC (the real fixture) read, decoded through the registry, turned
//   upright and made a thumbnail on the background pool, as the import's picture stage does,
//   against `heif-thumbnailer -p -s 512`.
// Tool runs include their process start and their output file, as ours includes ffmpeg's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include "bench/support/reference_tools.h"
#include "bench/support/scratch_main.h"
#include "core/compute/run_background.h"
#include "core/compute/task.h"
#include "core/exif/exif_data.h"
#include "core/import/import_jobs.h"
#include "core/import/video_stage.h"
#include "core/process/captured_run.h"
#include "platform/files.h"

namespace fs = std::filesystem;
using namespace quillory;
using Clock = std::chrono::steady_clock;

namespace {

const fs::path& work_dir() {
  static const fs::path dir = fs::temp_directory_path() / ("quillory-import-thumbs-bench-" + std::to_string(::getpid()));
  return dir;
}

bool run_tool(ChildCommand command) { return bench::reference_tool_run(std::move(command), std::chrono::minutes(5)); }

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Both sides' mean times and their ratio.
void report_pair(benchmark::State& state, double ours_ms, double theirs_ms, const char* theirs) {
  const auto n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours_ms / n;
  state.counters[theirs] = theirs_ms / n;
  state.counters["ratio"] = ours_ms / theirs_ms;
}

void BM_Video4kThumbnailAgainstFfmpegScale(benchmark::State& state) {
  const fs::path video = work_dir() / "uhd.mp4";
  if (!fs::exists(video)) {
    fs::create_directories(work_dir());
    if (!run_tool(ChildCommand{"/usr/bin/ffmpeg",
                               {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                "testsrc2=size=3840x2160:rate=30", "-t", "2", "-vf", "noise=alls=10:allf=t", "-c:v",
                                "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", video.string()}})) {
      return state.SkipWithError("the 4K sample could not be made with ffmpeg");
    }
  }
  const fs::path root = work_dir() / "library";
  const fs::path webp = work_dir() / "ffmpeg.webp";
  double ours = 0;
  double theirs = 0;
  for (auto _ : state) {
    fs::remove_all(root / ".quillory");
    fs::create_directories(root / ".quillory");
    auto start = Clock::now();
    auto input = video_input_open_below(video.parent_path(), video);
    if (!input) return state.SkipWithError(input.error().c_str());
    const auto stage = block_on(import_video_stage(std::move(*input), ContentHash(), root, 0));
    ours += ms_since(start);
    if (!stage || stage->thumbs.empty()) return state.SkipWithError("our video stage made no thumbnail");
    start = Clock::now();
    if (!run_tool(ChildCommand{"/usr/bin/ffmpeg",
                               {"-nostdin", "-loglevel", "error", "-y", "-ss", "0", "-i", video.string(), "-frames:v",
                                "1", "-vf", "scale=512:-2", webp.string()}})) {
      return state.SkipWithError("ffmpeg failed");
    }
    theirs += ms_since(start);
  }
  report_pair(state, ours, theirs, "ffmpeg_ms");
}
BENCHMARK(BM_Video4kThumbnailAgainstFfmpegScale)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The picture stage's two jobs on the background pool, from the file's bytes.
bool heic_thumbnail(const fs::path& file, const DecoderList& decoders) {
  auto bytes = platform::read_file(file);
  if (!bytes) return false;
  const Bytes view(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  const std::uint32_t orientation = exif_parse(view).orientation.value_or(1);
  auto job = [&] {
    auto preview = import_decode_job(decoders, view, file.native(), SourceFormat::Heic, orientation);
    if (!preview) return false;
    auto thumb = import_thumb_job(std::move(preview->image));
    return thumb && platform::write_file_synced(work_dir() / "ours.webp", platform::bytes_view(thumb->bytes));
  };
  auto made = block_on(compute_run_background(std::move(job)));
  return made && *made && **made;
}

void BM_HeicThumbnailAgainstHeifThumbnailer(benchmark::State& state) {
  const fs::path heic = fs::path(QUILLORY_FIXTURES_REAL) / "heic-iphone15pro-offset-gps.heic";
  if (!fs::exists(heic)) return state.SkipWithError("the real fixtures are not beside the clone");
  fs::create_directories(work_dir());
  const DecoderList decoders = default_decoders();
  const fs::path png = work_dir() / "heif-thumbnailer.png";
  double ours = 0;
  double theirs = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    if (!heic_thumbnail(heic, decoders)) return state.SkipWithError("our HEIC thumbnail failed");
    ours += ms_since(start);
    start = Clock::now();
    if (!run_tool(ChildCommand{"/usr/bin/heif-thumbnailer", {"-p", "-s", "512", heic.string(), png.string()}})) {
      return state.SkipWithError("heif-thumbnailer failed or is not installed");
    }
    theirs += ms_since(start);
  }
  report_pair(state, ours, theirs, "heif_thumbnailer_ms");
}
BENCHMARK(BM_HeicThumbnailAgainstHeifThumbnailer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  return quillory::bench::run_benchmarks_then_remove(argc, argv, work_dir);
}
