#include "core/oplog/oplog.h"

#include <nlohmann/json.hpp>

#include "core/db/transaction.h"
#include "core/library/library.h"
#include "core/library/library_sql.h"
#include "core/oplog/apply.h"
#include "core/oplog/store.h"

namespace quillory {
namespace {

struct Stamped {
  Op op;
  std::uint64_t now_ms = 0;
};

// One clock reading serves both the tick and the outbox row's time.
Result<Stamped, LibraryError> stamp(db::Connection& connection, const JournalClock& clock, EntityKey entity,
                                    OpField field, OpValue value) {
  const std::int64_t now = clock.clock.now();
  auto hlc = hlc_tick(connection, clock.device, now);
  if (!hlc) return make_unexpected(hlc.error());
  return Stamped{Op{*hlc, std::move(entity), field, std::move(value)}, now < 0 ? 0 : static_cast<std::uint64_t>(now)};
}

Status<LibraryError> queue(db::Connection& connection, const Stamped& stamped) {
  auto line = op_to_json(stamped.op);
  if (!line) return make_unexpected(line.error());
  return store_outbox_push(connection, *line, stamped.now_ms);
}

}  // namespace

JournalClock journal_clock(const Library& library) { return JournalClock{*library.clock, library.identity.id}; }

Status<LibraryError> journal_record_op(db::Transaction& transaction, const JournalClock& clock, EntityKey entity,
                                       OpField field, OpValue value) {
  auto& connection = transaction.connection();
  auto stamped = stamp(connection, clock, std::move(entity), field, std::move(value));
  if (!stamped) return make_unexpected(stamped.error());
  if (auto queued = queue(connection, *stamped); !queued) return queued;
  ApplyStats discarded;
  return apply_op_batch(connection, stamped->op, discarded);
}

Status<LibraryError> journal_record_asset_ops(db::Transaction& transaction, const JournalClock& clock,
                                              EntityKey entity, OpField field, OpValue value) {
  auto& connection = transaction.connection();
  auto stamped = stamp(connection, clock, std::move(entity), field, std::move(value));
  if (!stamped) return make_unexpected(stamped.error());
  const Op& op = stamped->op;
  // The change is in its row already, so the operation is queued whatever the field clock says.
  auto recorded = store_field_clock_put(connection, entity_key_to_string(op.entity), op_field_name(op.field), op.hlc,
                                        op_precedence(op));
  if (!recorded) return make_unexpected(recorded.error());
  return queue(connection, *stamped);
}

Status<LibraryError> journal_record_asset_change(const db::Pool& pool, const JournalClock& clock,
                                                 const AssetFieldChange& change) {
  if (change.asset_ids.empty()) return {};
  return in_write_transaction(pool, [&](db::Transaction& transaction) -> Status<LibraryError> {
    auto& connection = transaction.connection();
    for (const Uuid& asset_id : change.asset_ids) {
      // A change for no asset would answer as if it were made, and an edit stack would stay as
      // a row of nobody's.
      const std::string id = asset_id.to_string();
      auto select = library_sql::prepare_bound(connection, "SELECT 1 FROM assets WHERE id = ?1", {std::string_view(id)});
      if (!select) return make_unexpected(select.error());
      auto exists = library_sql::step(*select);
      if (!exists) return make_unexpected(exists.error());
      if (!*exists) return make_unexpected(LibraryError::asset_not_found(asset_id));
      if (auto written = apply_asset_field(connection, asset_id, change.field, change.value, change.updated_at_ms);
          !written) {
        return written;
      }
      auto hash = store_asset_hash_by_id(connection, asset_id);
      if (!hash) return make_unexpected(hash.error());
      if (!*hash) continue;
      if (auto journaled = journal_record_asset_ops(transaction, clock, AssetKey{**hash}, change.field, change.value);
          !journaled) {
        return journaled;
      }
    }
    return {};
  });
}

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

  auto connection = library_sql::check(pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto transaction = library_sql::check(db::Transaction::begin(**connection));
  if (!transaction) return make_unexpected(transaction.error());
  if (auto journaled = library_setting_journal(*transaction, clock, key, value); !journaled) return journaled;
  if (auto committed = library_sql::check(transaction->commit()); !committed) return make_unexpected(committed.error());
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
