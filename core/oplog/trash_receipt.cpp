/*
 * Records in trash_received when the trashing of an asset reached this catalogue, either for one
 * operation as it is handled or in bulk for those held in sync_pending.
 */
#include "core/oplog/trash_receipt.h"

#include <string>

#include "core/library/library_sql.h"
#include "core/oplog/entity_key.h"

namespace quillory {

Status<LibraryError> trash_receipt_note(db::Connection& connection, const Op& op, std::int64_t received_ms) {
  // A DeletedAt operation without an integer value leaves an existing receipt as it is.
  if (op.field != OpField::DeletedAt || !std::holds_alternative<std::int64_t>(op.value)) return {};
  if (!std::holds_alternative<AssetKey>(op.entity)) return {};
  const std::string entity = entity_key_to_string(op.entity);
  // A repeated receipt keeps the later time: with 500 stored, 300 changes nothing and 800 replaces
  // it.
  return library_sql::run(connection,
                          "INSERT INTO trash_received (entity, received_at) VALUES (?1, ?2) "
                          "ON CONFLICT (entity) DO UPDATE SET received_at = MAX(received_at, excluded.received_at)",
                          {std::string_view(entity), received_ms});
}

Status<LibraryError> trash_receipts_note_waiting(db::Connection& connection, std::int64_t received_ms) {
  // Unlike the upsert above, an entity that already has a receipt keeps its time, even when
  // `received_ms` is later.
  return library_sql::run(connection,
                          "INSERT OR IGNORE INTO trash_received (entity, received_at) SELECT entity, ?1 "
                          "FROM sync_pending WHERE field = 'deleted_at' AND entity LIKE 'asset:%'",
                          {received_ms});
}

}  // namespace quillory
