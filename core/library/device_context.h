#pragma once
// Everything that belongs to this computer rather than to a library: its local data folder,
// its thumbnail-cache folder, its identity, and the clock and volume probe the store asks.
// Built once at start-up and shared read-only; without it no library opens.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/library/library_error.h"
#include "core/library/volume_probe.h"

namespace quillory {

// This computer's identity, device.json in the local data folder: the UUID that names its
// segment folder in shared libraries and stamps its clocks, and the name other computers see.
struct DeviceIdentity {
  Uuid id;
  std::string name;

  bool operator==(const DeviceIdentity&) const = default;
};

// Two-space pretty JSON, keys id then name, no newline at the end.
std::string device_identity_to_text(const DeviceIdentity& identity);
// Both keys required (no repeats, nothing after the object); id must be a UUID, name a string.
Result<DeviceIdentity, std::string> device_identity_from_text(std::string_view text);

// Reads device.json (DeviceMalformed when it is not a valid identity; it is never repaired),
// or on first run makes a new identity with `computer_name` and writes it through
// device.json.tmp, flushed before the rename. Io names device.json for an unreadable file,
// the folder when it cannot be created, device.json.tmp when the write or rename fails.
Result<DeviceIdentity, LibraryError> device_identity_load_or_create(const std::filesystem::path& local_data_dir,
                                                                    std::string_view computer_name);

// The time as the library store reads it, behind an interface so that tests can set it.
class Clock {
 public:
  virtual ~Clock() = default;
  // Unix epoch milliseconds.
  virtual std::int64_t now() const = 0;
};

// The system's real time. Stateless; callable from any thread.
class SystemClock final : public Clock {
 public:
  std::int64_t now() const override;
};

// Milliseconds since 1970-01-01 00:00 UTC, truncated; 0 for any time before it.
std::int64_t unix_millis(std::chrono::system_clock::time_point time);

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
