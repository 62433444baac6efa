#pragma once
// The stages of opening a library: check the manifest, open and migrate this computer's
// catalogue, claim the root, load the library's and this computer's settings. The whole open,
// with the repairs between the stages, is core/housekeeping/open_sequence.h.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/compute/task_failure.h"
#include "core/library/catalog.h"
#include "core/db/pool.h"
#include "core/library/device_context.h"
#include "core/library/library.h"
#include "core/library/library_error.h"
#include "core/library/manifest.h"
#include "core/library/root_claim.h"

namespace quillory {

using LibraryHandle = std::shared_ptr<Library>;

// The library summary over the assets not in the trash.
struct LibraryInfo {
  Uuid library_uuid;
  std::uint32_t schema_version = kLibrarySchemaVersion;
  std::uint64_t asset_count = 0;
  std::uint64_t total_size_bytes = 0;
  bool operator==(const LibraryInfo&) const = default;
};

// {"library_uuid", "schema_version", "asset_count", "total_size_bytes"} in this order.
Json library_info_json(const LibraryInfo& info);

// What an open has gathered before the handle is built.
struct LibraryParts {
  std::filesystem::path root;
  bool opened_offline = false;
  bool on_network_volume = false;
  db::Pool pool;
  Manifest manifest;
  DeviceIdentity identity;
  CatalogLockHold catalog_lock;
};

// A catalogue locked for this process and connected, not yet migrated or claimed.
struct ConnectedCatalogue {
  CatalogLockHold lock;
  db::Pool pool;
};

// The stages of opening a catalogue, each blocking.
// The manifest of the library folder at `root`, after checking that it holds a library.
Result<Manifest, LibraryError> catalogue_stage_manifest(const std::filesystem::path& root);
// This process's lock on the catalogue, then its pool.
Result<ConnectedCatalogue, LibraryError> catalogue_stage_connect(const DeviceContext& context, const Uuid& library);
// The catalogue's migrations; the pool is closed when they fail.
Status<LibraryError> catalogue_stage_migrate(const ConnectedCatalogue& connected);
// The root claim; a copied folder's new catalogue gets its own lock.
Result<LibraryParts, LibraryError> catalogue_stage_claim(ConnectedCatalogue connected, const std::filesystem::path& root,
                                                         const DeviceContext& context, const Manifest& manifest,
                                                         RootAccess access);

// The points of an open that the start-up shows as its boot steps.
enum class OpenStep { CatalogueConnected, CatalogueMigrated };
using OpenProgress = std::function<void(OpenStep)>;

// The catalogue of a library opened for use: locked for this process, migrated and claimed,
// each stage a blocking job of its own, `progress` told after the connection and after the
// migrations. `access` says whether the root may be touched by the claim.
asio::awaitable<Result<LibraryParts, LibraryError>> library_catalogue_open(std::filesystem::path root,
                                                                           DeviceContext context, Manifest manifest,
                                                                           RootAccess access, OpenProgress progress);

// The thumbnail cache capacity from the device setting: an offered size, else the default.
std::uint64_t thumb_cache_capacity(const std::optional<Json>& setting);

// The common tail of every open: settings loaded, network root recorded, last sync time and
// thumbnail-cache parameters read, the handle assembled. Blocking (small local files and one
// catalogue query); Database when the library settings cannot be read.
Result<LibraryHandle, LibraryError> library_settings_open(LibraryParts parts, const DeviceContext& context);

// A blocking job on a library that ended without a value (it failed or was cancelled): Io at the root.
LibraryError open_job_failure(const std::filesystem::path& root, const TaskFailure& failure);

// Database when either query fails; negative sums count as 0.
Result<LibraryInfo, LibraryError> library_stats_query(const Library& library);

}  // namespace quillory
