/*
 * Builds the on-disk and catalogue state that tests start from. make_context yields a
 * DeviceContext whose volume probe has a preset answer, and make_library_root writes the manifest
 * that open_library_stages reads first before it connects, migrates, claims and opens the
 * settings, returning the first error it meets. AssetRow values describe rows in memory, and
 * insert_asset turns one into SQL text and hands back the new id.
 */
#pragma once
// A computer and library folders for the tests of claiming and opening libraries: a device
// context in a temporary local data folder, library roots with their manifests, catalogue rows.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/base/uuid.h"
#include "core/library/device_context.h"
#include "core/db/connection.h"
#include "core/library/library_open.h"
#include "core/library/library_paths.h"
#include "core/library/manifest.h"
#include "core/library/volume_probe.h"
#include "tests/core/library/catalog_test_db.h"
#include "tests/support/temp_dir.h"

namespace quillory::testing {

// A clock the test sets.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(std::int64_t start = 1'700'000'000'000) : now_(start) {}
  std::int64_t now() const override { return now_.load(); }
  void set(std::int64_t ms) { now_.store(ms); }
  void advance(std::int64_t ms) { now_.fetch_add(ms); }

 private:
  // Atomic, so a test thread can move the clock while another thread reads it.
  std::atomic<std::int64_t> now_;
};

// A volume probe with a fixed answer.
class FixedVolumeProbe final : public VolumeProbe {
 public:
  explicit FixedVolumeProbe(bool network) : network_(network) {}
  VolumeInfo probe(const std::filesystem::path&) const override {
    // The flag is inverted here: network = true gives MountLocal{false}.
    return VolumeInfo{VolumeInfo::MountLocal{!network_}};
  }

 private:
  bool network_;
};

inline DeviceContext make_context(const std::filesystem::path& local_data_dir, bool network = false) {
  auto context = device_context_new(local_data_dir, "test-computer");
  EXPECT_TRUE(context) << (context ? "" : context.error().message());
  // This is the probe open_library_stages later asks through volume_is_network, so the test
  // decides the answer, not the disk under the temporary folder.
  context->volume_probe = std::make_shared<FixedVolumeProbe>(network);
  return std::move(*context);
}

// A library opened through the store's own stages, without the repairs that follow an open in
// the program (core/housekeeping/open_sequence.h).
inline Result<LibraryHandle, LibraryError> open_library_stages(const std::filesystem::path& root,
                                                               const DeviceContext& context) {
  auto manifest = catalogue_stage_manifest(root);
  if (!manifest) return make_unexpected(manifest.error());
  auto connected = catalogue_stage_connect(context, manifest->library_uuid);
  if (!connected) return make_unexpected(connected.error());
  if (auto migrated = catalogue_stage_migrate(*connected); !migrated) return make_unexpected(migrated.error());
  // The connection is moved into the claim, so the migration has to run on it before this point
  // and nothing may use it afterwards.
  auto parts = catalogue_stage_claim(std::move(*connected), root, context, *manifest, RootAccess::Reachable);
  if (!parts) return make_unexpected(parts.error());
  // Filled in while parts is still owned here; the next statement moves it away.
  parts->on_network_volume = volume_is_network(*context.volume_probe, root);
  return library_settings_open(std::move(*parts), context);
}

// A library folder with a current manifest.
inline Manifest make_library_root(const std::filesystem::path& root) {
  // Creates the root itself along with its dot folder, so callers can pass a path that does not
  // exist yet.
  std::filesystem::create_directories(dot_dir(root));
  // A fresh UUID on every call, so two roots made this way are two different libraries.
  const Manifest manifest{kLibrarySchemaVersion, Uuid::new_v4()};
  EXPECT_TRUE(manifest_write(dot_dir(root), manifest));
  return manifest;
}

struct AssetRow {
  std::string kind = "photo";
  std::string original_path;
  std::optional<std::int64_t> orientation;
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
  std::optional<std::int64_t> deleted_at;
  std::int64_t size_bytes = 0;
  std::string filename;  // the last piece of original_path when empty
  std::optional<std::string> mime_type;

  AssetRow orientated(std::int64_t value) const { return with([&](AssetRow& r) { r.orientation = value; }); }
  AssetRow sized(std::int64_t w, std::int64_t h) const {
    return with([&](AssetRow& r) {
      r.width = w;
      r.height = h;
    });
  }
  AssetRow trashed_at(std::int64_t ms) const { return with([&](AssetRow& r) { r.deleted_at = ms; }); }
  AssetRow of_bytes(std::int64_t bytes) const { return with([&](AssetRow& r) { r.size_bytes = bytes; }); }
  AssetRow typed(std::string mime) const { return with([&](AssetRow& r) { r.mime_type = std::move(mime); }); }

 private:
  template <class F>
  AssetRow with(F change) const {
    // Changes go to a copy, so calls chain and a shared base row stays as it was:
    // photo_at("a.jpg").sized(40, 30).trashed_at(5) builds three successive rows.
    AssetRow copy = *this;
    change(copy);
    return copy;
  }
};

inline AssetRow photo_at(std::string path) {
  AssetRow row;
  row.original_path = std::move(path);
  return row;
}

// Only the kind differs from a photo; mime_type stays unset and is stored as NULL unless typed()
// is called.
inline AssetRow video_at(std::string path) {
  AssetRow row = photo_at(std::move(path));
  row.kind = "video";
  return row;
}

// An empty optional becomes the bare word NULL, while a stored zero becomes "0", so "unknown" and
// "zero" stay distinct in the row.
inline std::string sql_value(const std::optional<std::int64_t>& v) {
  return v ? std::to_string(*v) : "NULL";
}

// Inserts an asset and returns its id; the content hash is random.
inline std::string insert_asset(db::Connection& connection, const AssetRow& row) {
  const std::string id = Uuid::new_v4().to_string();
  // With no explicit name, "2024/trip/a.jpg" is stored with the filename "a.jpg".
  const std::string filename =
      row.filename.empty() ? std::filesystem::path(row.original_path).filename().string() : row.filename;
  // imported_at is 1 for every row, so import time cannot tell two inserted assets apart. The id
  // is a new UUID each time, which lets the same AssetRow be inserted more than once under
  // different ids.
  exec_ok(connection, "INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at, "
                      "orientation, width, height, deleted_at, size_bytes, mime_type) VALUES ('" +
                          id + "', '" + row.kind + "', '" + row.original_path + "', randomblob(32), '" + filename +
                          "', 1, " + sql_value(row.orientation) + ", " + sql_value(row.width) + ", " +
                          sql_value(row.height) + ", " + sql_value(row.deleted_at) + ", " +
                          std::to_string(row.size_bytes) + ", " +
                          (row.mime_type ? "'" + *row.mime_type + "'" : std::string("NULL")) + ")");
  return id;
}

}  // namespace quillory::testing
