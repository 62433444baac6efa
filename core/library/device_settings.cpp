/*
 * Holds a catalogue folder's settings as a key-to-JSON map in memory, mirrored in one JSON file.
 * Loading fills the map once; reads then come from memory under a shared lock, while a write takes
 * the exclusive lock, changes the map and rewrites the whole file. If that write fails the map is
 * put back, so memory does not run ahead of the disk.
 */
#include "core/library/device_settings.h"

#include "core/base/path_text.h"
#include "core/observability/log.h"
#include "platform/files.h"

namespace quillory {
namespace {

constexpr std::string_view kFileName = "device_settings.json";

// A repeated key keeps its last value; anything but one object (with white space around it)
// counts as no settings at all.
std::map<std::string, Json> values_from(std::string_view text) {
  std::map<std::string, Json> values;
  const Result<Json, std::string> parsed = json_parse_strict(text, RepeatedKeys::LastWins);
  if (!parsed || !parsed->is_object()) return values;
  for (const auto& [key, value] : parsed->items()) values[key] = value;
  return values;
}

// The map iterates in key order, so the order in which settings were set does not affect the text.
std::string settings_text(const std::map<std::string, Json>& values) {
  Json object = Json::object();
  for (const auto& [key, value] : values) object[key] = value;
  return json_write_pretty(object);
}

}  // namespace

// Never reports an error: a missing, unreadable or malformed file gives an empty map.
std::shared_ptr<DeviceSettings> device_settings_load(const std::filesystem::path& catalog_dir) {
  auto file = catalog_dir / kFileName;
  auto text = platform::read_file(file);
  return std::make_shared<DeviceSettings>(std::move(file), text ? values_from(*text) : std::map<std::string, Json>{});
}

// Returns a copy, so the caller can use it after the lock is released. A key stored as JSON null
// yields a null value, whereas an absent key yields nullopt.
std::optional<Json> device_setting_get(const DeviceSettings& settings, std::string_view key) {
  NamedSharedMutex::ReadGuard guard(settings.lock_);
  const auto found = settings.values_.find(std::string(key));
  if (found == settings.values_.end()) return std::nullopt;
  return found->second;
}

Status<LibraryError> device_setting_set(DeviceSettings& settings, std::string_view key, Json value) {
  // Held across the file write, so the file always holds one complete map and writes land in
  // the order the lock grants them.
  NamedSharedMutex::WriteGuard guard(settings.lock_);
  auto& values = settings.values_;
  std::optional<Json> replaced;
  // A new key gets a null placeholder; for an existing key the old value is moved into replaced.
  // That tells the failure branch below whether to restore a value or erase the key.
  auto [slot, inserted] = values.try_emplace(std::string(key));
  if (!inserted) replaced = std::move(slot->second);
  slot->second = std::move(value);

  auto tmp = settings.file_;
  // Swaps the ".json" ending for ".json.tmp", giving device_settings.json.tmp beside the real
  // file.
  tmp.replace_extension(".json.tmp");
  if (auto written = platform::replace_file(tmp, settings.file_, settings_text(values)); !written) {
    if (replaced) {
      slot->second = std::move(*replaced);
    } else {
      values.erase(slot);
    }
    return make_unexpected(LibraryError::io(tmp, written.error()));
  }
  return {};
}

void network_root_record(DeviceSettings& settings, const std::filesystem::path& root, bool on_network_volume) {
  const Json wanted = on_network_volume ? Json(path_text(root)) : Json(nullptr);
  // An absent key counts as null, so a library on a local volume with nothing recorded causes no
  // write, and neither does an unchanged network root. Moving from a network volume to a local one
  // overwrites the old path with null.
  const Json current = device_setting_get(settings, "network_root").value_or(Json(nullptr));
  if (current == wanted) return;
  // A failed write is only logged, so the caller carries on; the rollback leaves the old value in
  // place and the next call tries again.
  if (auto written = device_setting_set(settings, "network_root", wanted); !written) {
    log_warn("quillory::library", "could not record the network root of the library",
             {{"error", written.error().message()}});
  }
}

}  // namespace quillory
