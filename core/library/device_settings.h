#pragma once
// This computer's own settings of a library (network root, last sync, thumbnail-cache size,
// maintenance and reaper times, face-scan progress): device_settings.json beside its catalogue,
// never in the library folder and never sent to other computers.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json_io.h"
#include "core/base/named_lock.h"
#include "core/base/result.h"
#include "core/library/library_error.h"

namespace quillory {

class DeviceSettings {
 public:
  DeviceSettings(std::filesystem::path file, std::map<std::string, Json> values)
      : file_(std::move(file)), values_(std::move(values)) {}

  const std::filesystem::path& file() const { return file_; }

 private:
  friend std::optional<Json> device_setting_get(const DeviceSettings&, std::string_view);
  friend Status<LibraryError> device_setting_set(DeviceSettings&, std::string_view, Json);

  std::filesystem::path file_;
  std::map<std::string, Json> values_;  // byte order of keys, as the file is written
  mutable NamedSharedMutex lock_{"device settings lock"};
};

// Reads device_settings.json in the catalogue folder. Never fails: a missing, unreadable or
// malformed file (not one JSON object, or with trailing text) gives an empty map, and nothing
// is written until the first set.
std::shared_ptr<DeviceSettings> device_settings_load(const std::filesystem::path& catalog_dir);

// A copy of the value, or none when the key is absent.
std::optional<Json> device_setting_get(const DeviceSettings& settings, std::string_view key);

// Puts the value under the key and writes the whole map (two-space indent, keys in byte order)
// through device_settings.json.tmp, flushed before it is renamed into place. Io names the .tmp
// file; the map then keeps its earlier value and the file stays as it was.
Status<LibraryError> device_setting_set(DeviceSettings& settings, std::string_view key, Json value);

// Records the root as text when it lies on a network volume, else null; writes only when the
// value changes. A failure is logged, never returned.
void network_root_record(DeviceSettings& settings, const std::filesystem::path& root, bool on_network_volume);

}  // namespace quillory
