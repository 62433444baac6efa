// One thumbnail the way an import makes it, side by side with the tool a user would run instead,
// each pair interleaved in one run (ratio = ours / theirs):
//   a 4K H.264 video imported from a folder outside the library (read and hashed, copied into
//   the library, ffmpeg's first frame, the 512-pixel Lanczos-3 reduction, WebP at quality 85,
//   the file written, the rows) against `ffmpeg -ss 0 -i F -frames:v 1 -vf scale=512:-2 out.webp`;
//   a 12-megapixel iPhone HEIC (the real fixture) read, decoded through the registry, turned
//   upright and made a thumbnail where the import's picture stage makes it (the import pool,
//   else the background pool), against `heif-thumbnailer -p -s 512`.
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
#include "core/import/import_pipeline.h"
#include "core/library/catalog.h"
#include "core/library/device_context.h"
#include "core/process/captured_run.h"
#include "platform/files.h"

namespace fs = std::filesystem;
using namespace quillory;
using SteadyClock = std::chrono::steady_clock;

namespace {

const fs::path& work_dir() {
  static const fs::path dir = fs::temp_directory_path() / ("quillory-import-thumbs-bench-" + std::to_string(::getpid()));
  return dir;
}

bool run_tool(ChildCommand command) { return bench::reference_tool_run(std::move(command), std::chrono::minutes(5)); }

double ms_since(SteadyClock::time_point start) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// Both sides' mean times and their ratio.
void report_pair(benchmark::State& state, double ours_ms, double theirs_ms, const char* theirs) {
  const auto n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours_ms / n;
  state.counters[theirs] = theirs_ms / n;
  state.counters["ratio"] = ours_ms / theirs_ms;
}

void BM_Video4kImportFromOutsideAgainstFfmpegScale(benchmark::State& state) {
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
  auto env = std::make_shared<ImportEnv>();
  env->decoders = std::make_shared<const DecoderList>(default_decoders());
  env->journal = false;
  double ours = 0;
  double theirs = 0;
  for (auto _ : state) {
    fs::remove_all(root);
    fs::create_directories(root / ".quillory");
    auto library = std::make_shared<Library>(root, false, catalog_initialize(work_dir() / "catalog.db").value(),
                                             Manifest{3, Uuid::new_v4()}, DeviceIdentity{Uuid::new_v4(), "bench"},
                                             std::make_shared<SystemClock>(), nullptr);
    ImportCandidate candidate;
    candidate.source_path = video;
    candidate.placement = placements::Copy{"2026/2026-01/uhd.mp4"};
    auto start = SteadyClock::now();
    const auto imported = block_on(import_pipeline_run(std::move(candidate), library, env));
    ours += ms_since(start);
    library.reset();
    fs::remove(work_dir() / "catalog.db");
    if (!imported || !*imported || !std::holds_alternative<import_events::FileImported>(**imported)) {
      return state.SkipWithError("our import of the video failed");
    }
    start = SteadyClock::now();
    if (!run_tool(ChildCommand{"/usr/bin/ffmpeg",
                               {"-nostdin", "-loglevel", "error", "-y", "-ss", "0", "-i", video.string(), "-frames:v",
                                "1", "-vf", "scale=512:-2", webp.string()}})) {
      return state.SkipWithError("ffmpeg failed");
    }
    theirs += ms_since(start);
  }
  report_pair(state, ours, theirs, "ffmpeg_ms");
}
BENCHMARK(BM_Video4kImportFromOutsideAgainstFfmpegScale)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The picture stage's two jobs where the import runs them, from the file's bytes.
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
  auto made = block_on(compute_run_on_import_pool(std::move(job)));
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
    auto start = SteadyClock::now();
    if (!heic_thumbnail(heic, decoders)) return state.SkipWithError("our HEIC thumbnail failed");
    ours += ms_since(start);
    start = SteadyClock::now();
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
