// The exchange of derived results: the artifact codec on a photo of eight faces with 512-value
// embeddings, the ingest of 1 000 text artifacts another computer published, the ingest that the
// generated library of a million assets, never scanned for text, runs at every open when no
// computer published any, and the export of 1 000 media-type artifacts (each file written,
// flushed and renamed into place).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/support/generated_library.h"
#include "bench/support/scratch_main.h"
#include "core/derived/artifact.h"
#include "core/derived/export.h"
#include "core/derived/ingest.h"
#include "core/library/catalog.h"
#include "core/library/device_context.h"
#include "core/library/library.h"
#include "core/library/library_paths.h"
#include "core/library/library_settings.h"

namespace quillory {
namespace {

constexpr int kAssets = 1000;

const std::filesystem::path& scratch() {
  static const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("quillory-bench-derived-" + Uuid::new_v4().to_string());
  return dir;
}

Artifact eight_faces() {
  FacesArtifact body;
  for (int f = 0; f < 8; ++f) {
    ArtifactFace face;
    face.id = Uuid::new_v4();
    face.bbox = {0.1, 0.2, 0.3, 0.4};
    face.quality = 0.8;
    face.person_id = Uuid::new_v4();
    for (int i = 0; i < 512; ++i) face.embedding.push_back(static_cast<float>(i) / 512.0f);
    body.faces.push_back(std::move(face));
  }
  return body;
}

void BM_FaceArtifactEncode(benchmark::State& state) {
  const Artifact artifact = eight_faces();
  for (auto _ : state) benchmark::DoNotOptimize(artifact_encode(artifact));
}
BENCHMARK(BM_FaceArtifactEncode);

void BM_FaceArtifactDecode(benchmark::State& state) {
  const auto bytes = artifact_encode(eight_faces());
  for (auto _ : state) benchmark::DoNotOptimize(artifact_decode(DerivedKind::Faces, bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_FaceArtifactDecode);

// A computer of the shared library folder with its own catalogue.
std::shared_ptr<Library> computer(const std::string& name) {
  const auto root = scratch() / "library";
  std::filesystem::create_directories(dot_dir(root));
  auto pool = catalog_initialize(scratch() / (name + ".db")).value();
  auto library = std::make_shared<Library>(root, false, pool, Manifest{3, Uuid::new_v4()},
                                           DeviceIdentity{Uuid::new_v4(), name}, std::make_shared<SystemClock>(), nullptr);
  library->library_settings = std::make_shared<LibrarySettings>(SettingsMap{});
  return library;
}

void run(const Library& library, const std::string& sql) {
  auto connection = library.pool.acquire().value();
  if (!connection->execute(sql)) std::abort();
}

// kAssets photos whose hashes are numbered from `first`, with `status` for every kind.
void insert_assets(const Library& library, int first, const std::string& status) {
  std::string sql = "BEGIN;";
  for (int i = 0; i < kAssets; ++i) {
    ContentHash::Bytes bytes{};
    bytes[0] = static_cast<std::uint8_t>(first + i);
    bytes[1] = static_cast<std::uint8_t>((first + i) >> 8);
    const std::string hex = ContentHash(bytes).to_hex();
    sql += "INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at, size_bytes, ocr_status, "
           "media_type_scan_status) VALUES ('" + Uuid::new_v4().to_string() + "', 'photo', 'p/" + hex + ".jpg', x'" +
           hex + "', '" + hex + ".jpg', 1, 0, '" + status + "', '" + status + "');";
  }
  run(library, sql + "COMMIT;");
}

void BM_IngestTextArtifacts(benchmark::State& state) {
  auto publisher = computer("publisher");
  auto receiver = computer("receiver");
  insert_assets(*publisher, 0, "scanned");
  run(*publisher, "INSERT INTO asset_ocr (asset_id, source_w, source_h, scanned_at) SELECT id, 4032, 3024, 1 FROM assets;"
                  "INSERT INTO asset_texts (asset_id, line_index, text, confidence, quad_json) SELECT id, 0, "
                  "'Total 12.40 EUR', 0.93, '[[1,2],[3,4],[5,6],[7,8]]' FROM assets;");
  if (!derived_export_pending_blocking(*publisher, DerivedKind::Ocr)) std::abort();
  insert_assets(*receiver, 0, "pending");
  for (auto _ : state) {
    state.PauseTiming();
    run(*receiver, "UPDATE assets SET ocr_status = 'pending'; DELETE FROM derived_exports; DELETE FROM asset_texts;"
                   "DELETE FROM asset_ocr;");
    state.ResumeTiming();
    auto counts = derived_ingest_blocking(*receiver, DerivedKind::Ocr);
    if (!counts || counts->applied != kAssets) state.SkipWithError("the ingest did not apply every artifact");
  }
  state.SetItemsProcessed(state.iterations() * kAssets);
}
BENCHMARK(BM_IngestTextArtifacts)->Unit(benchmark::kMillisecond);

// The generated catalogue of a million assets, none scanned for text yet.
void BM_IngestWithNothingPublished(benchmark::State& state) {
  // Opened once: the benchmark's function runs again for each round of iterations.
  static const std::shared_ptr<Library> library = bench::generated_library("quillory-catalogue-1m-v1");
  for (auto _ : state) {
    auto counts = derived_ingest_blocking(*library, DerivedKind::Ocr);
    if (!counts || counts->applied != 0) state.SkipWithError("the ingest failed or applied an artifact");
  }
}
BENCHMARK(BM_IngestWithNothingPublished)->Unit(benchmark::kMillisecond);

void BM_ExportMediaTypeArtifacts(benchmark::State& state) {
  auto library = computer("exporter");
  insert_assets(*library, 2 * kAssets, "scanned");
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(dot_dir(library->root) / "derived" / "media_types");
    run(*library, "DELETE FROM derived_exports;");
    state.ResumeTiming();
    auto counts = derived_export_pending_blocking(*library, DerivedKind::MediaTypes);
    if (!counts || counts->written != kAssets) state.SkipWithError("the export did not write every artifact");
  }
  state.SetItemsProcessed(state.iterations() * kAssets);
}
BENCHMARK(BM_ExportMediaTypeArtifacts)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillory

int main(int argc, char** argv) { return quillory::bench::run_benchmarks_then_remove(argc, argv, quillory::scratch); }
