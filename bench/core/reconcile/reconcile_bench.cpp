// A whole-library reconcile of a library whose 100 000 files in 2 000 folders are all as the
// catalogue recorded them, against `find` listing the same tree with sizes and times (the least
// any reconcile has to do). Both run on a warm cache; the find run includes its process start.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

#include "bench/support/scratch_main.h"
#include "core/compute/task.h"
#include "core/library/library_open.h"
#include "core/library/library_paths.h"
#include "core/library/manifest.h"
#include "core/process/captured_run.h"
#include "core/reconcile/reconcile_runs.h"

namespace fs = std::filesystem;
using namespace quillory;

namespace {

constexpr int kFolders = 2'000;
constexpr int kFilesPerFolder = 50;
constexpr std::int64_t kMtimeMs = 1'600'000'000'000;

const fs::path& work_dir() {
  static const fs::path dir = fs::temp_directory_path() / ("quillory-reconcile-bench-" + std::to_string(::getpid()));
  return dir;
}

fs::path root() { return work_dir() / "library"; }

std::string rel_of(int folder, int file) {
  return "folder " + std::to_string(folder) + "/IMG_" + std::to_string(file) + ".jpg";
}

std::shared_ptr<Library> bench_library() {
  static const std::shared_ptr<Library> library = [] {
    fs::create_directories(dot_dir(root()));
    (void)manifest_write(dot_dir(root()), Manifest{kLibrarySchemaVersion, Uuid::new_v4()});
    const struct timespec times[2] = {{0, UTIME_OMIT}, {kMtimeMs / 1000, 0}};
    for (int folder = 0; folder < kFolders; ++folder) {
      fs::create_directories(root() / ("folder " + std::to_string(folder)));
      for (int file = 0; file < kFilesPerFolder; ++file) {
        const fs::path path = root() / rel_of(folder, file);
        std::ofstream(path, std::ios::binary) << std::string(64, 'x');
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
      }
    }
    const DeviceContext context = device_context_new(work_dir() / "local", "bench-computer").value();
    const Manifest manifest = catalogue_stage_manifest(root()).value();
    ConnectedCatalogue catalogue = catalogue_stage_connect(context, manifest.library_uuid).value();
    if (!catalogue_stage_migrate(catalogue)) std::abort();
    auto parts = catalogue_stage_claim(std::move(catalogue), root(), context, manifest, RootAccess::Reachable).value();
    std::shared_ptr<Library> opened = library_settings_open(std::move(parts), context).value();
    auto connection = opened->pool.acquire().value();
    const std::string rows = std::to_string(kFolders * kFilesPerFolder);
    const std::string script =
        "BEGIN;"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + rows + " - 1) "
        "INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at, size_bytes, "
        "file_mtime_ms) SELECT printf('%08x-0000-4000-8000-%012x', i, i), 'photo', "
        "printf('folder %d/IMG_%d.jpg', i / " + std::to_string(kFilesPerFolder) + ", i % " +
        std::to_string(kFilesPerFolder) + "), CAST(printf('%032d', i) AS BLOB), 'IMG.jpg', 1, 64, " +
        std::to_string(kMtimeMs) + " FROM n;"
        "COMMIT;";
    if (!connection->execute(script)) std::abort();
    return opened;
  }();
  return library;
}

void BM_ReconcileOfAnUnchangedLibrary(benchmark::State& state) {
  ReconcileContext context;
  context.library = bench_library();
  context.decoders = std::make_shared<const DecoderList>(default_decoders());
  for (auto _ : state) {
    auto report = block_on(reconcile_library(context));
    if (!report || !*report || (*report)->unchanged != std::uint64_t{kFolders} * kFilesPerFolder) {
      state.SkipWithError("the reconcile did not find every file unchanged");
      return;
    }
  }
  state.counters["files"] = kFolders * kFilesPerFolder;
}
BENCHMARK(BM_ReconcileOfAnUnchangedLibrary)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_FindListingSizesAndTimes(benchmark::State& state) {
  static_cast<void>(bench_library());
  const ChildCommand find{"/bin/sh",
                          {"-c", "find '" + root().string() + "' -type f -printf '%s %T@ %p\\n' > /dev/null"}};
  for (auto _ : state) {
    auto run = subprocess_run_captured(find, "find", std::make_shared<std::atomic<bool>>(false), std::chrono::minutes(1));
    if (!run || run->exit_code != 0) {
      state.SkipWithError("find failed");
      return;
    }
  }
}
BENCHMARK(BM_FindListingSizesAndTimes)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return quillory::bench::run_benchmarks_then_remove(argc, argv, work_dir); }
