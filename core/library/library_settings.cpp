#include "core/library/library_settings.h"

#include <nlohmann/json.hpp>

#include "core/library/library.h"
#include "core/observability/log.h"
#include "core/oplog/journal.h"

namespace quillory {
namespace {

LibraryError database(const db::DbError& error) { return LibraryError::database(error.text()); }

// JSON equality regardless of the order in which an object's keys were written.
bool same_json(const Json& a, const Json& b) { return nlohmann::json(a) == nlohmann::json(b); }

bool same_value(const std::optional<Json>& a, const std::optional<Json>& b) {
  if (!a || !b) return !a && !b;
  return same_json(*a, *b);
}

}  // namespace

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
  auto connection = pool.acquire();
  if (!connection) return make_unexpected(database(connection.error()));
  auto query = (*connection)->prepare("SELECT key, value_json FROM library_settings");
  if (!query) return make_unexpected(database(query.error()));
  SettingsMap values;
  for (;;) {
    auto row = query->step();
    if (!row) return make_unexpected(database(row.error()));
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

Status<LibraryError> library_setting_set(const db::Pool& pool, LibrarySettings& settings, const JournalClock& clock,
                                         const std::string& key, std::optional<Json> value) {
  if (value && value->is_null()) value.reset();  // a null setting is a removed one
  if (same_value(settings.get(key), value)) return {};

  auto connection = pool.acquire();
  if (!connection) return make_unexpected(database(connection.error()));
  auto transaction = db::Transaction::begin(**connection);
  if (!transaction) return make_unexpected(database(transaction.error()));
  OpValue op_value = value ? OpValue(*value) : OpValue{};
  if (auto journaled = journal_record_op(*transaction, clock, SettingKey{key}, OpField::Setting, std::move(op_value));
      !journaled) {
    return journaled;
  }
  if (auto committed = transaction->commit(); !committed) return make_unexpected(database(committed.error()));
  // Only after the commit, and never across database work, so readers are not held up.
  settings.put(key, std::move(value));
  return {};
}

Status<LibraryError> library_setting_set(Library& library, const std::string& key, std::optional<Json> value) {
  return library_setting_set(library.pool, *library.library_settings, journal_clock(library), key, std::move(value));
}

}  // namespace quillory
