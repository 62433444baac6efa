#pragma once
// This computer's identity, device.json in the local data folder: the UUID that names its
// segment folder in shared libraries and stamps its clocks, and the name other computers see.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/library/library_error.h"

namespace quillory {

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

}  // namespace quillory
