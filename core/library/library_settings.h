#pragma once
// The settings that belong to a library itself and follow it to every computer: the catalogue
// table `library_settings` (one JSON value per key), mirrored in memory so that reads never
// touch the database. Every change is journaled as a `setting` operation of the op log in the
// same transaction as the row.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json_io.h"
#include "core/base/named_lock.h"
#include "core/base/result.h"
#include "core/library/db/pool.h"
#include "core/library/library_error.h"

namespace quillory {

struct Library;
struct JournalClock;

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

// Changes a key (none removes it): nothing happens when the cache already holds that value;
// otherwise the setting operation is journaled and applied in one transaction, and the cache
// follows after the commit. On any error table, outbox and cache stay as they were.
Status<LibraryError> library_setting_set(const db::Pool& pool, LibrarySettings& settings, const JournalClock& clock,
                                         const std::string& key, std::optional<Json> value);
Status<LibraryError> library_setting_set(Library& library, const std::string& key, std::optional<Json> value);

}  // namespace quillory
