#pragma once
// Everything that belongs to this computer rather than to a library: its local data folder,
// its thumbnail-cache folder, its identity, and the clock and volume probe the store asks.
// Built once at start-up and shared read-only; without it no library opens.
#include <filesystem>
#include <memory>
#include <string_view>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/library/clock.h"
#include "core/library/device_identity.h"
#include "core/library/library_error.h"
#include "core/library/volume_probe.h"

namespace quillory {

struct DeviceContext {
  std::filesystem::path local_data_dir;
  std::filesystem::path thumb_cache_dir;
  DeviceIdentity identity;
  std::shared_ptr<const Clock> clock;
  std::shared_ptr<const VolumeProbe> volume_probe;
};

// "quillory" in the per-computer data folder ($XDG_DATA_HOME, default ~/.local/share).
Result<std::filesystem::path, LibraryError> local_data_dir();
// "quillory/thumbnail-cache" in the cache folder ($XDG_CACHE_HOME, default ~/.cache).
Result<std::filesystem::path, LibraryError> thumb_cache_dir();

// Loads or creates the identity; the thumbnail-cache folder is set below the local data folder
// (start-up replaces it with thumb_cache_dir); a SystemClock and a SystemVolumeProbe.
Result<DeviceContext, LibraryError> device_context_new(const std::filesystem::path& local_data_dir,
                                                       std::string_view computer_name);

// The start-up order: local_data_dir, this computer's name, device_context_new, thumb_cache_dir.
Result<DeviceContext, LibraryError> device_context_build();

// libraries/<library uuid> below the local data folder, and catalog.db in it.
std::filesystem::path library_catalog_dir(const std::filesystem::path& local_data_dir, const Uuid& library);
std::filesystem::path library_catalog_path(const std::filesystem::path& local_data_dir, const Uuid& library);

}  // namespace quillory
