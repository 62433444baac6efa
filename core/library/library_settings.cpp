#include "core/library/library_settings.h"

#include "core/library/library.h"
#include "core/library/library_sql.h"
#include "core/observability/log.h"

namespace quillory {
std::optional<Json> LibrarySettings::get(std::string_view key) const {
  NamedSharedMutex::ReadGuard guard(lock_);
  const auto found = values_.find(std::string(key));
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

void LibrarySettings::replace_all(SettingsMap values) {
  NamedSharedMutex::WriteGuard guard(lock_);
  values_.swap(values);
}

void LibrarySettings::put(const std::string& key, std::optional<Json> value) {
  NamedSharedMutex::WriteGuard guard(lock_);
  if (value) {
    values_[key] = std::move(*value);
  } else {
    values_.erase(key);
  }
}

Result<SettingsMap, LibraryError> library_settings_read(const db::Pool& pool) {
  auto connection = library_sql::check(pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto query = library_sql::prepare(**connection, "SELECT key, value_json FROM library_settings");
  if (!query) return make_unexpected(query.error());
  SettingsMap values;
  for (;;) {
    auto row = library_sql::step(*query);
    if (!row) return make_unexpected(row.error());
    if (!*row) return values;
    std::string key = query->column_text(0);
    auto value = json_parse_strict(query->column_text(1));
    if (!value) {
      log_warn("quillory::library", "a library setting could not be decoded", {{"error", value.error()}, {"key", key}});
      continue;
    }
    values[std::move(key)] = std::move(*value);
  }
}

Result<std::shared_ptr<LibrarySettings>, LibraryError> library_settings_load(const db::Pool& pool) {
  auto values = library_settings_read(pool);
  if (!values) return make_unexpected(values.error());
  return std::make_shared<LibrarySettings>(std::move(*values));
}

Status<LibraryError> library_settings_reload(const db::Pool& pool, LibrarySettings& settings) {
  auto values = library_settings_read(pool);
  if (!values) return make_unexpected(values.error());
  settings.replace_all(std::move(*values));
  return {};
}

Status<LibraryError> library_settings_reload(Library& library) {
  return library_settings_reload(library.pool, *library.library_settings);
}

std::optional<Json> library_setting_get(const Library& library, std::string_view key) {
  return library.library_settings->get(key);
}

}  // namespace quillory
