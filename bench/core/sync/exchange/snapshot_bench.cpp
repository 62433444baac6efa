// Snapshots of a catalogue of 100 000 assets with a full search index, their EXIF, 100 albums
// holding every asset and a favourite and a rating clock per asset: building and publishing one,
// and a second computer with the same assets starting from it (its size, the peak memory of the
// process during the step, and the longest wait a command writing meanwhile had).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/core/sync/exchange/write_lock_probe.h"
#include "bench/support/scratch_main.h"
#include "core/library/catalog.h"
#include "core/library/library_paths.h"
#include "core/sync/exchange/segment_reader.h"
#include "core/sync/exchange/snapshot_files.h"
#include "core/sync/exchange/snapshot_writer.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

const fs::path& scratch() {
  static const fs::path folder = fs::temp_directory_path() / ("quillory-snapshot-bench-" + Uuid::new_v4().to_string());
  return folder;
}
fs::path library_root() { return scratch() / "library"; }

class FixedClock final : public Clock {
 public:
  std::int64_t now() const override { return 1'760'000'000'000; }
};

// The assets and what this computer derived of them; the same rows on every computer.
constexpr std::string_view kAssets = R"(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at, favorite, rating, capture_time, place,
                    width, height, size_bytes, mime_type)
  SELECT printf('%08x-0000-4000-8000-%012x', i, i), 'photo', 'photos/2024/IMG_' || i || '.jpg',
         CAST(printf('%032d', i) AS BLOB), 'IMG_' || i || '.jpg', i, i % 2, i % 6, 1700000000000 + i * 1000,
         'Place ' || (i % 500), 6000, 4000, 8000000 + i, 'image/jpeg' FROM n;
INSERT INTO exif (asset_id, json) SELECT id, '{"Make":"Canon","Model":"EOS R5","LensModel":"RF24-70mm F2.8 L IS USM",'
  || '"ISO":' || (rowid % 3200) || ',"ExposureTime":"1/250","FNumber":2.8,"DateTimeOriginal":"2024:06:01 12:00:00"}'
  FROM assets;
INSERT INTO assets_fts_map (asset_id, fts_rowid, filename, place, exif_text, person_names, ocr_text, tag_text)
  SELECT id, rowid, filename, place, 'Canon EOS R5 RF24-70mm F2.8 L IS USM ISO ' || (rowid % 3200), '',
         'receipt total ' || rowid || ' thank you', 'beach sunset dog sky' FROM assets;
INSERT INTO assets_fts (rowid, filename, place, exif_text, person_names, ocr_text, tag_text)
  SELECT fts_rowid, filename, place, exif_text, person_names, ocr_text, tag_text FROM assets_fts_map;
)";

// The user's intent on them, journaled by the computer `writer`.
std::string intent(const Uuid& writer) {
  const std::string device = writer.to_string();
  return R"(
INSERT INTO sync_field_clock (entity, field, hlc, precedence)
  SELECT 'asset:' || lower(hex(original_hash)), f.field, printf('%020d-%010d-)" + device + R"(', 1750000000000 + assets.rowid, 0), 0
  FROM assets, (SELECT 'favorite' AS field UNION ALL SELECT 'rating') AS f;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99)
INSERT INTO albums (id, name, kind, sort_order, created_at, deleted, members_cleared_hlc)
  SELECT printf('%08x-1111-4000-8000-000000000000', i), 'Album ' || i, 'manual', i, 0, 0, '' FROM n;
INSERT INTO album_members (album_id, asset_hash, present, present_hlc, position)
  SELECT printf('%08x-1111-4000-8000-000000000000', rowid % 100), original_hash, 1, '', printf('a%08d', rowid)
  FROM assets;
INSERT INTO library_settings (key, value_json) VALUES ('theme', '"dark"'), ('faces_generation', '1');
INSERT INTO sync_cursor (device, last_seq) VALUES (')" + device + R"(', 1);
)";
}

db::Pool catalogue(const fs::path& file, const std::string& script) {
  auto pool = catalog_initialize(file).value();
  auto c = pool.acquire().value();
  if (auto done = c->execute(script); !done) {
    std::fprintf(stderr, "the catalogue could not be filled: %s\n", done.error().text().c_str());
    std::abort();
  }
  return pool;
}

// The process's peak resident memory since the last reset, in MiB (Linux).
void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }
double peak_memory_mib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

const FixedClock kClock;
const Uuid kWriter = Uuid::new_v4();

void BM_SnapshotWrite(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(snapshots_dir(library_root()));
    fs::create_directories(library_root() / ".quillory");
    const auto file = scratch() / ("writer-" + Uuid::new_v4().to_string() + ".db");
    auto pool = catalogue(file, std::string(kAssets) + intent(kWriter));
    const SyncSite site{library_root(), kWriter, pool, file, kClock,
                        std::make_shared<LocalShareFs>(sync_dir(library_root())), nullptr, nullptr, {}};
    state.counters["catalogue_mib"] = static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);
    reset_peak_memory();
    state.ResumeTiming();
    if (auto written = snapshot_write(site); !written) {
      std::fprintf(stderr, "no snapshot: %s\n", written.error().message().c_str());
      std::abort();
    }
    state.PauseTiming();
    state.counters["peak_rss_mib"] = peak_memory_mib();
    const auto listed = snapshot_list(*site.share, snapshots_dir(library_root())).value();
    state.counters["snapshot_mib"] =
        static_cast<double>(fs::file_size(snapshots_dir(library_root()) / (sort_key(listed.at(0)) + ".sqlite"))) /
        (1024.0 * 1024.0);
    pool.close();
    state.ResumeTiming();
  }
}
// The last run leaves its snapshot for the start below.
BENCHMARK(BM_SnapshotWrite)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BootstrapFromSnapshot(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const auto file = scratch() / ("joining-" + Uuid::new_v4().to_string() + ".db");
    auto pool = catalogue(file, std::string(kAssets));
    const SyncSite site{library_root(), Uuid::new_v4(), pool, file, kClock,
                        std::make_shared<LocalShareFs>(sync_dir(library_root())), nullptr, nullptr, {}};
    reset_peak_memory();
    state.ResumeTiming();
    bench::WriteLockProbe probe(file);
    const auto report = reader_pull_peers(site).value();
    const double longest_wait = probe.stop();
    state.PauseTiming();
    if (!report.bootstrapped) std::abort();
    state.counters["peak_rss_mib"] = peak_memory_mib();
    state.counters["longest_write_lock_wait_ms"] = longest_wait;
    pool.close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BootstrapFromSnapshot)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace quillory

int main(int argc, char** argv) { return quillory::bench::run_benchmarks_then_remove(argc, argv, quillory::scratch); }
