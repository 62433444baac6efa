#include "core/oplog/setting_change.h"

#include <nlohmann/json.hpp>

#include "core/db/transaction.h"

namespace quillory {
namespace {
// JSON equality regardless of the order in which an object's keys were written.
bool same_json(const Json& a, const Json& b) { return nlohmann::json(a) == nlohmann::json(b); }

bool same_value(const std::optional<Json>& a, const std::optional<Json>& b) {
  if (!a || !b) return !a && !b;
  return same_json(*a, *b);
}

}  // namespace

Status<LibraryError> library_setting_set(const db::Pool& pool, LibrarySettings& settings, const JournalClock& clock,
                                         const std::string& key, std::optional<Json> value) {
  if (value && value->is_null()) value.reset();  // a null setting is a removed one
  if (same_value(settings.get(key), value)) return {};

  auto connection = pool.acquire();
  if (!connection) return make_unexpected(LibraryError(connection.error()));
  auto transaction = db::Transaction::begin(**connection);
  if (!transaction) return make_unexpected(LibraryError(transaction.error()));
  if (auto journaled = library_setting_journal(*transaction, clock, key, value); !journaled) return journaled;
  if (auto committed = transaction->commit(); !committed) return make_unexpected(LibraryError(committed.error()));
  // Only after the commit, and never across database work, so readers are not held up.
  settings.put(key, std::move(value));
  return {};
}

Status<LibraryError> library_setting_journal(db::Transaction& transaction, const JournalClock& clock,
                                             const std::string& key, const std::optional<Json>& value) {
  return journal_record_op(transaction, clock, SettingKey{key}, OpField::Setting, value ? OpValue(*value) : OpValue{});
}

Status<LibraryError> library_setting_set(Library& library, const std::string& key, std::optional<Json> value) {
  return library_setting_set(library.pool, *library.library_settings, journal_clock(library), key, std::move(value));
}

}  // namespace quillory
