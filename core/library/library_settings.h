#pragma once
// The settings that belong to a library itself and follow it to every computer: the catalogue
// table `library_settings` (one JSON value per key), mirrored in memory so that reads never
// touch the database. Changes go through the op log (core/oplog/oplog.h).
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json_io.h"
#include "core/base/named_lock.h"
#include "core/base/result.h"
#include "core/db/pool.h"
#include "core/library/library_error.h"

namespace quillory {

struct Library;

using SettingsMap = std::map<std::string, Json>;

class LibrarySettings {
 public:
  explicit LibrarySettings(SettingsMap values) : values_(std::move(values)) {}

  std::optional<Json> get(std::string_view key) const;
  void replace_all(SettingsMap values);
  // None removes the key.
  void put(const std::string& key, std::optional<Json> value);

 private:
  SettingsMap values_;
  mutable NamedSharedMutex lock_{"settings lock"};
};

// Every row whose value_json decodes; a row that does not is skipped with a warning.
Result<SettingsMap, LibraryError> library_settings_read(const db::Pool& pool);
// The cache of an opening library.
Result<std::shared_ptr<LibrarySettings>, LibraryError> library_settings_load(const db::Pool& pool);

// Re-reads the table into the cache; on failure the old cache stays.
Status<LibraryError> library_settings_reload(const db::Pool& pool, LibrarySettings& settings);
Status<LibraryError> library_settings_reload(Library& library);

std::optional<Json> library_setting_get(const Library& library, std::string_view key);

}  // namespace quillory
