// The exchange through a real folder: flushing 100 000 outbox rows as 200 segments (each one
// flushed to the device), and pulling 100 000 operations published by three peers, a tenth of
// them for assets this computer does not have yet (they wait), with the longest wait a command
// writing at the same time had for the catalogue's write lock; and one peer's single segment of
// 290 000 operations (about 60 MB), applied in bounded slices, with the same longest wait.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/library/catalog.h"
#include "core/library/library_paths.h"
#include "core/oplog/op.h"
#include "core/sync/exchange/outbox_writer.h"
#include "core/sync/exchange/segment_files.h"
#include "core/sync/exchange/segment_reader.h"
#include "bench/core/sync/exchange/write_lock_probe.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
constexpr int kOps = 100'000;
constexpr int kAssets = 2'000;

class FixedClock final : public Clock {
 public:
  std::int64_t now() const override { return 1'750'000'100'000; }
};

struct Folder {
  fs::path root = fs::temp_directory_path() / ("quillory-exchange-bench-" + Uuid::new_v4().to_string());
  Folder() { fs::create_directories(root / "library" / ".quillory"); }
  ~Folder() { fs::remove_all(root); }
};

ContentHash asset_hash(int i) {
  ContentHash::Bytes bytes{};
  bytes[0] = static_cast<std::uint8_t>(i);
  bytes[1] = static_cast<std::uint8_t>(i >> 8);
  return ContentHash(bytes);
}

// A new catalogue with the assets the operations name, but for every `missing_every`-th (0: none
// missing).
db::Pool catalogue_with_assets(const fs::path& file, int missing_every) {
  auto pool = catalog_initialize(file).value();
  auto c = pool.acquire().value();
  for (int i = 0; i < kAssets; ++i) {
    if (missing_every > 0 && i % missing_every == missing_every - 1) continue;
    (void)c->execute("INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at) "
                     "VALUES ('" + Uuid::new_v4().to_string() + "', 'photo', 'a" + std::to_string(i) +
                     ".jpg', x'" + asset_hash(i).to_hex() + "', 'a.jpg', 0)");
  }
  return pool;
}

// Each iteration pulls into a new catalogue, with the longest wait of a writer beside it.
void pull_each_iteration(benchmark::State& state, const Folder& folder, const std::shared_ptr<LocalShareFs>& share,
                         int missing_every) {
  for (auto _ : state) {
    state.PauseTiming();
    const auto file = folder.root / ("catalog-" + Uuid::new_v4().to_string() + ".db");
    auto pool = catalogue_with_assets(file, missing_every);
    FixedClock clock;
    const SyncSite site{folder.root / "library", Uuid::new_v4(), pool, file, clock, share, nullptr, nullptr, {}};
    state.ResumeTiming();
    bench::WriteLockProbe probe(file);
    const auto report = reader_pull_peers(site).value();
    const double longest_wait = probe.stop();
    state.PauseTiming();
    state.counters["longest_write_lock_wait_ms"] = longest_wait;
    state.counters["segments"] = static_cast<double>(report.segments);
    state.counters["applied"] = static_cast<double>(report.applied);
    state.counters["waiting"] = static_cast<double>(report.waiting);
    pool.close();
    state.ResumeTiming();
  }
}

void BM_FlushOutbox(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Folder folder;
    auto pool = catalog_initialize(folder.root / "catalog.db").value();
    {
      auto c = pool.acquire().value();
      (void)c->execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                       "INSERT INTO sync_outbox (op_json, enqueued_ms) SELECT printf('{\"op\":%d}', i), 0 FROM n");
    }
    FixedClock clock;
    const SyncSite site{folder.root / "library", Uuid::new_v4(), pool, folder.root / "catalog.db", clock,
                        std::make_shared<LocalShareFs>(sync_dir(folder.root / "library")), nullptr, nullptr, {}};
    state.ResumeTiming();
    const auto report = writer_flush_outbox(site).value();
    benchmark::DoNotOptimize(report);
    state.PauseTiming();
    pool.close();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kOps);
}
BENCHMARK(BM_FlushOutbox)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PullFromThreePeers(benchmark::State& state) {
  Folder folder;
  const auto library = folder.root / "library";
  const auto share = std::make_shared<LocalShareFs>(sync_dir(library));
  for (int peer = 0; peer < 3; ++peer) {
    const Uuid device = Uuid::new_v4();
    std::string segment;
    std::uint64_t sequence = 0;
    for (int i = 0; i < kOps / 3; ++i) {
      const int asset = (i * 7 + peer) % kAssets;
      const Op op{{1'750'000'000'000ULL + static_cast<std::uint64_t>(i), 0, device}, AssetKey{asset_hash(asset)},
                  i % 2 ? OpField::Favorite : OpField::Rating,
                  i % 2 ? OpValue{i % 4 == 1} : OpValue{static_cast<std::uint64_t>(i % 6)}};
      segment += op_to_json(op).value() + "\n";
      if ((i + 1) % 500 == 0 || i + 1 == kOps / 3) {
        (void)share->publish(device_sync_dir(library, device), segment_file_name(++sequence), segment);
        segment.clear();
      }
    }
  }
  // Nine assets in ten are here; operations on the others wait.
  pull_each_iteration(state, folder, share, 10);
  state.SetItemsProcessed(state.iterations() * kOps);
}
BENCHMARK(BM_PullFromThreePeers)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PullOneLargeSegment(benchmark::State& state) {
  constexpr int kLargeOps = 290'000;  // about 60 MB in our line form
  Folder folder;
  const auto library = folder.root / "library";
  const auto share = std::make_shared<LocalShareFs>(sync_dir(library));
  const Uuid device = Uuid::new_v4();
  std::string segment;
  for (int i = 0; i < kLargeOps; ++i) {
    const Op op{{1'750'000'000'000ULL + static_cast<std::uint64_t>(i), 0, device}, AssetKey{asset_hash(i % kAssets)},
                OpField::Favorite, OpValue{i % 2 == 0}};
    segment += op_to_json(op).value() + "\n";
  }
  (void)share->publish(device_sync_dir(library, device), segment_file_name(1), segment);
  state.counters["segment_bytes"] = static_cast<double>(segment.size());
  pull_each_iteration(state, folder, share, 0);
  state.SetItemsProcessed(state.iterations() * kLargeOps);
}
BENCHMARK(BM_PullOneLargeSegment)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace quillory

BENCHMARK_MAIN();
