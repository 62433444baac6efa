// The folder watch of a library on a local disk, as library_watch runs it (root watcher, pump,
// folder scopes, folder_sync_job with its real reconcile): the time from a copied photo's close
// to its catalogue row, and from the last close of 1 000 photos copied at once to the last of
// their rows, with the number of reconciles the burst cost. Beside each, the plain baseline:
// one reconcile of the copy's folder started right after the close, without any watch. The
// watch's own share is the difference: its 500 ms debounce (on purpose, so that a copy in
// progress is not looked at), the watcher's 100 ms tick and the hand-over to the reconcile.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "app/commands/sync_commands.h"
#include "app/state/library_state.h"
#include "bench/support/scratch_main.h"
#include "core/compute/task.h"
#include "core/editor/export/image_encode.h"
#include "core/folder_watch/local_watch.h"
#include "core/library/device_context.h"
#include "core/library/library_open.h"
#include "core/library/library_paths.h"
#include "core/library/manifest.h"
#include "core/reconcile/reconcile_runs.h"

namespace fs = std::filesystem;
using namespace quillory;
using Steady = std::chrono::steady_clock;

namespace {

constexpr int kBurst = 1000;

const fs::path& work_dir() {
  static const fs::path dir = fs::temp_directory_path() / ("quillory-watch-reconcile-bench-" + std::to_string(::getpid()));
  return dir;
}

// A 160x120 photo whose content differs for every seed.
const std::string& photo_bytes(int seed) {
  static thread_local std::string bytes;
  DecodedImage image{std::vector<std::uint8_t>(std::size_t{160} * 120 * 4, static_cast<std::uint8_t>(seed)), 160, 120};
  for (std::size_t i = 0; i < std::size_t{160} * 4; ++i) image.pixels[i] = static_cast<std::uint8_t>((seed >> 8) * 37);
  for (std::size_t i = std::size_t{160} * 4; i < std::size_t{320} * 4; ++i) {
    image.pixels[i] = static_cast<std::uint8_t>((seed >> 16) * 37);
  }
  bytes = jpeg_encode_rgb(image, 85).value();
  return bytes;
}

void copy_photo(const fs::path& path, int seed) {
  const std::string& bytes = photo_bytes(seed);
  std::ofstream(path, std::ios::binary) << bytes;
}

std::shared_ptr<Library> open_library(const fs::path& root) {
  fs::create_directories(dot_dir(root));
  (void)manifest_write(dot_dir(root), Manifest{kLibrarySchemaVersion, Uuid::new_v4()});
  const DeviceContext context = device_context_new(work_dir() / ("local-" + root.filename().string()), "bench").value();
  const Manifest manifest = catalogue_stage_manifest(root).value();
  ConnectedCatalogue catalogue = catalogue_stage_connect(context, manifest.library_uuid).value();
  if (!catalogue_stage_migrate(catalogue)) std::abort();
  auto parts = catalogue_stage_claim(std::move(catalogue), root, context, manifest, RootAccess::Reachable).value();
  return library_settings_open(std::move(parts), context).value();
}

std::int64_t rows_in(const Library& library, const std::string& folder) {
  auto connection = library.pool.acquire().value();
  auto query = connection->prepare("SELECT COUNT(*) FROM assets WHERE original_path LIKE ?1").value();
  (void)query.bind_text(1, folder + "/%");
  return query.step().value() ? query.column_int64(0) : 0;
}

// Waits for the rows with a 1 ms poll; false after a minute.
bool wait_rows(const Library& library, const std::string& folder, std::int64_t wanted) {
  const auto deadline = Steady::now() + std::chrono::minutes(1);
  while (rows_in(library, folder) < wanted) {
    if (Steady::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A library with library_watch's local watch running on it, counting its reconciles.
struct WatchedLibrary {
  fs::path root = work_dir() / "watched";
  std::shared_ptr<Library> library = open_library(root);
  LibraryState state{AppConfig{}, std::nullopt};
  std::atomic<int> reconciles{0};
  std::optional<Task<Status<std::string>>> watch;

  WatchedLibrary() {
    state.set_current(library);
    const SyncScanArgs args{&state, state.generation(), 0, nullptr};
    ScopesReconcile reconcile = [this, args](std::optional<std::vector<ChangedPath>> scopes) {
      ++reconciles;
      return folder_sync_job(args, std::move(scopes));
    };
    watch.emplace(spawn(local_watch_run(root, [] { return true; }, std::move(reconcile))));
    // The watcher comes up inside the task: copy until one photo is in.
    fs::create_directories(root / "warm-up");
    for (int seed = 1; rows_in(*library, "warm-up") == 0; ++seed) {
      copy_photo(root / "warm-up" / (std::to_string(seed) + ".jpg"), 1'000'000 + seed);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
  }
};

WatchedLibrary& watched() {
  static WatchedLibrary* library = new WatchedLibrary();  // its watch runs until the program ends
  return *library;
}

int next_seed() {
  static int seed = 0;
  return ++seed;
}

void BM_WatchCopyToCatalogueRow(benchmark::State& state) {
  WatchedLibrary& lib = watched();
  int n = 0;
  for (auto _ : state) {
    const std::string folder = "single-" + std::to_string(++n);
    fs::create_directories(lib.root / folder);
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the folder's own batch is over
    copy_photo(lib.root / folder / "copy.jpg", next_seed());
    const auto closed = Steady::now();
    if (!wait_rows(*lib.library, folder, 1)) {
      state.SkipWithError("the copy never reached the catalogue");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(Steady::now() - closed).count());
  }
}
BENCHMARK(BM_WatchCopyToCatalogueRow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FolderReconcileRightAfterCopy(benchmark::State& state) {
  static const std::shared_ptr<Library> library = open_library(work_dir() / "plain");
  int n = 0;
  for (auto _ : state) {
    const std::string folder = "single-" + std::to_string(++n);
    fs::create_directories(library->root / folder);
    copy_photo(library->root / folder / "copy.jpg", next_seed());
    const auto closed = Steady::now();
    ReconcileContext context{library, nullptr, 0, {}, std::make_shared<std::atomic<bool>>(false)};
    auto report = block_on(reconcile_folders(std::move(context), {ReconcileFolder{folder, false}}));
    if (!report || !*report || (*report)->new_indexed != 1) {
      state.SkipWithError("the reconcile did not index the copy");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(Steady::now() - closed).count());
  }
}
BENCHMARK(BM_FolderReconcileRightAfterCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The photos are encoded before the clock starts, so that the copy is only the writes.
std::vector<std::string> burst_photos() {
  std::vector<std::string> photos;
  for (int i = 0; i < kBurst; ++i) photos.push_back(photo_bytes(next_seed()));
  return photos;
}

void write_burst(const fs::path& folder, const std::vector<std::string>& photos) {
  for (int i = 0; i < kBurst; ++i) std::ofstream(folder / ("IMG_" + std::to_string(i) + ".jpg"), std::ios::binary) << photos[i];
}

void BM_WatchThousandCopiedAtOnce(benchmark::State& state) {
  WatchedLibrary& lib = watched();
  int n = 0;
  double reconciles = 0;
  double after_last_close = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<std::string> photos = burst_photos();
    const std::string folder = "burst-" + std::to_string(++n);
    fs::create_directories(lib.root / folder);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const int before = lib.reconciles.load();
    state.ResumeTiming();
    write_burst(lib.root / folder, photos);
    const auto closed = Steady::now();
    if (!wait_rows(*lib.library, folder, kBurst)) {
      state.SkipWithError("the burst never reached the catalogue");
      return;
    }
    after_last_close += std::chrono::duration<double, std::milli>(Steady::now() - closed).count();
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::seconds(2));  // stragglers' reconciles are counted
    reconciles += lib.reconciles.load() - before;
    state.ResumeTiming();
  }
  state.counters["reconciles"] = benchmark::Counter(reconciles, benchmark::Counter::kAvgIterations);
  state.counters["ms_after_last_close"] = benchmark::Counter(after_last_close, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WatchThousandCopiedAtOnce)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ThousandReconciledInOnePass(benchmark::State& state) {
  static const std::shared_ptr<Library> library = open_library(work_dir() / "plain-burst");
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<std::string> photos = burst_photos();
    const std::string folder = "burst-" + std::to_string(++n);
    fs::create_directories(library->root / folder);
    state.ResumeTiming();
    write_burst(library->root / folder, photos);
    ReconcileContext context{library, nullptr, 0, {}, std::make_shared<std::atomic<bool>>(false)};
    auto report = block_on(reconcile_folders(std::move(context), {ReconcileFolder{folder, false}}));
    if (!report || !*report || (*report)->new_indexed != std::uint64_t{kBurst}) {
      state.SkipWithError("the reconcile did not index the burst");
      return;
    }
  }
}
BENCHMARK(BM_ThousandReconciledInOnePass)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return quillory::bench::run_benchmarks_then_remove(argc, argv, work_dir); }
