/*
 * Reads and writes the op log's tables: the outbox, field clocks, parked operations, per-device
 * cursors, queued path changes and trash receipts, plus lookups between asset ids and content
 * hashes. Functions prepare a statement, bind its values and run or step it, handing the first
 * error back to the caller. Nothing here begins or commits a transaction, so steps that must stand
 * or fall together need one from the caller. The rules for which value wins a conflict sit in the
 * SQL itself, so no separate read is needed before a write.
 */
#include "core/oplog/store.h"

#include <string>

#include "core/library/library_sql.h"
#include "core/oplog/entity_key.h"

namespace quillory {
namespace {

using library_sql::check;
using library_sql::prepare;
using library_sql::step;

Status<LibraryError> bind_text(db::Statement& statement, int index, std::string_view text) {
  return check(statement.bind_text(index, text));
}

Status<LibraryError> bind_int(db::Statement& statement, int index, std::int64_t value) {
  return check(statement.bind_int64(index, value));
}

}  // namespace

// Appends a line without looking for an equal one, so pushing the same line twice asks for two
// rows. A time above the signed 64-bit maximum is stored as that maximum.
Status<LibraryError> store_outbox_push(db::Connection& connection, std::string_view op_line, std::uint64_t enqueued_ms) {
  auto insert = prepare(connection, "INSERT INTO sync_outbox (op_json, enqueued_ms) VALUES (?1, ?2)");
  if (!insert) return make_unexpected(insert.error());
  if (auto b = bind_text(*insert, 1, op_line); !b) return b;
  if (auto b = bind_int(*insert, 2, library_sql::clamp_to_signed(enqueued_ms)); !b) return b;
  return check(insert->run());
}

Result<OutboxStats, LibraryError> store_outbox_stats(db::Connection& connection) {
  auto query = prepare(connection, "SELECT COUNT(*), MAX(enqueued_ms) FROM sync_outbox");
  if (!query) return make_unexpected(query.error());
  auto row = step(*query);
  if (!row) return make_unexpected(row.error());
  OutboxStats stats;
  // An aggregate without GROUP BY yields one row even for an empty table: the count is then 0 and
  // MAX is NULL, which leaves newest_ms unset.
  if (!*row) return stats;
  stats.count = library_sql::read_unsigned(query->column_int64(0));
  if (auto newest = query->column_optional_int64(1)) stats.newest_ms = library_sql::read_unsigned(*newest);
  return stats;
}

// Compares precedence first and the clock's sort key second, as text, so the key must sort in
// clock order. Over a stored (1, "b"), a new (2, "a") wins, while (1, "a") and an equal (1, "b")
// change nothing. The pending pass compares in the same order but lets a tie through.
Result<bool, LibraryError> store_field_clock_put(db::Connection& connection, std::string_view entity,
                                                 std::string_view field, const Hlc& hlc, std::uint32_t precedence) {
  auto upsert = prepare(connection,
                        "INSERT INTO sync_field_clock (entity, field, hlc, precedence) VALUES (?1, ?2, ?3, ?4) "
                        "ON CONFLICT (entity, field) DO UPDATE SET hlc = excluded.hlc, precedence = excluded.precedence "
                        "WHERE (excluded.precedence, excluded.hlc) > (sync_field_clock.precedence, sync_field_clock.hlc)");
  if (!upsert) return make_unexpected(upsert.error());
  if (auto b = bind_text(*upsert, 1, entity); !b) return make_unexpected(b.error());
  if (auto b = bind_text(*upsert, 2, field); !b) return make_unexpected(b.error());
  if (auto b = bind_text(*upsert, 3, sort_key(hlc)); !b) return make_unexpected(b.error());
  if (auto b = bind_int(*upsert, 4, precedence); !b) return make_unexpected(b.error());
  if (auto done = check(upsert->run()); !done) return make_unexpected(done.error());
  // An insert or a replacement changes one row, and an update turned down by the WHERE clause
  // changes none. The count belongs to the connection's latest write, so no other statement may
  // run in between.
  return connection.changes() > 0;
}

Result<std::optional<FieldClock>, LibraryError> store_field_clock_get(db::Connection& connection,
                                                                     std::string_view entity, std::string_view field) {
  auto query = prepare(connection, "SELECT precedence, hlc FROM sync_field_clock WHERE entity = ?1 AND field = ?2");
  if (!query) return make_unexpected(query.error());
  if (auto b = bind_text(*query, 1, entity); !b) return make_unexpected(b.error());
  if (auto b = bind_text(*query, 2, field); !b) return make_unexpected(b.error());
  auto row = step(*query);
  if (!row) return make_unexpected(row.error());
  if (!*row) return std::optional<FieldClock>{};
  const std::int64_t precedence = query->column_int64(0);
  // A negative stored precedence reads as 0 instead of wrapping round to a huge value that would
  // beat the others.
  return std::optional(FieldClock{precedence < 0 ? 0 : static_cast<std::uint32_t>(precedence), query->column_text(1)});
}

// Keeps one line per entity and field. A second put replaces the first without comparing clocks,
// so a caller that cares which one is newer has to decide before calling.
Status<LibraryError> store_pending_put(db::Connection& connection, std::string_view entity, std::string_view field,
                                       std::string_view op_line) {
  auto upsert = prepare(connection,
                        "INSERT INTO sync_pending (entity, field, op_json) VALUES (?1, ?2, ?3) "
                        "ON CONFLICT (entity, field) DO UPDATE SET op_json = excluded.op_json");
  if (!upsert) return make_unexpected(upsert.error());
  if (auto b = bind_text(*upsert, 1, entity); !b) return b;
  if (auto b = bind_text(*upsert, 2, field); !b) return b;
  if (auto b = bind_text(*upsert, 3, op_line); !b) return b;
  return check(upsert->run());
}

// Reads and deletes in one statement, so a line cannot be returned and still be parked. RETURNING
// promises no order, which is why the pending pass sorts by clock afterwards. After an error the
// lines read so far are not handed out, and only a rollback by the caller brings their rows back.
// An entity with nothing parked gives an empty list.
Result<std::vector<std::string>, LibraryError> store_pending_take(db::Connection& connection, std::string_view entity) {
  auto take = prepare(connection, "DELETE FROM sync_pending WHERE entity = ?1 RETURNING op_json");
  if (!take) return make_unexpected(take.error());
  if (auto b = bind_text(*take, 1, entity); !b) return make_unexpected(b.error());
  std::vector<std::string> lines;
  for (;;) {
    auto row = step(*take);
    if (!row) return make_unexpected(row.error());
    if (!*row) return lines;
    lines.push_back(take->column_text(0));
  }
}

// None means that no row exists for the device, which differs from a stored sequence of 0.
Result<std::optional<std::uint64_t>, LibraryError> store_cursor_get(db::Connection& connection, const Uuid& device) {
  auto query = prepare(connection, "SELECT last_seq FROM sync_cursor WHERE device = ?1");
  if (!query) return make_unexpected(query.error());
  if (auto b = bind_text(*query, 1, device.to_string()); !b) return make_unexpected(b.error());
  auto row = step(*query);
  if (!row) return make_unexpected(row.error());
  if (!*row) return std::optional<std::uint64_t>{};
  return std::optional(library_sql::read_unsigned(query->column_int64(0)));
}

// MAX with two arguments picks the larger value, so a late or repeated call is harmless: with 9
// stored, 7 leaves 9 and 12 makes it 12. The first call for a device inserts its sequence as
// given, up to the signed maximum.
Status<LibraryError> store_cursor_advance(db::Connection& connection, const Uuid& device, std::uint64_t seq) {
  auto upsert = prepare(connection,
                        "INSERT INTO sync_cursor (device, last_seq) VALUES (?1, ?2) "
                        "ON CONFLICT (device) DO UPDATE SET last_seq = MAX(last_seq, excluded.last_seq)");
  if (!upsert) return make_unexpected(upsert.error());
  if (auto b = bind_text(*upsert, 1, device.to_string()); !b) return b;
  if (auto b = bind_int(*upsert, 2, library_sql::clamp_to_signed(seq)); !b) return b;
  return check(upsert->run());
}

Result<std::map<Uuid, std::uint64_t>, LibraryError> store_cursors_list(db::Connection& connection) {
  auto query = prepare(connection, "SELECT device, last_seq FROM sync_cursor");
  if (!query) return make_unexpected(query.error());
  std::map<Uuid, std::uint64_t> cursors;
  for (;;) {
    auto row = step(*query);
    if (!row) return make_unexpected(row.error());
    if (!*row) return cursors;
    if (auto device = Uuid::parse(query->column_text(0))) {
      cursors[*device] = library_sql::read_unsigned(query->column_int64(1));
    }
  }
}

// Paths queued in the same millisecond are ordered by path, so the list comes out the same on each
// read.
Result<std::vector<std::string>, LibraryError> store_added_paths_list(db::Connection& connection) {
  auto query = prepare(connection, "SELECT path FROM sync_added_paths ORDER BY queued_ms, path");
  if (!query) return make_unexpected(query.error());
  std::vector<std::string> paths;
  for (;;) {
    auto row = step(*query);
    if (!row) return make_unexpected(row.error());
    if (!*row) return paths;
    paths.push_back(query->column_text(0));
  }
}

// A path that is not queued deletes nothing and still succeeds. When a later path fails, the
// earlier deletes stay in effect unless the caller rolls back.
Status<LibraryError> store_added_path_delete(db::Connection& connection, std::span<const std::string> paths) {
  auto remove = prepare(connection, "DELETE FROM sync_added_paths WHERE path = ?1");
  if (!remove) return make_unexpected(remove.error());
  for (const auto& path : paths) {
    // The statement is prepared once and reused; SQLite refuses new bindings on a statement that
    // has run and has not been reset.
    remove->reset();
    if (auto b = bind_text(*remove, 1, path); !b) return b;
    if (auto done = check(remove->run()); !done) return done;
  }
  return {};
}

Result<std::vector<RemovedPath>, LibraryError> store_removed_paths_list(db::Connection& connection) {
  auto query = prepare(connection,
                       "SELECT path, asset_hash, removed_ms FROM sync_removed_paths ORDER BY removed_ms, path");
  if (!query) return make_unexpected(query.error());
  std::vector<RemovedPath> rows;
  for (;;) {
    auto row = step(*query);
    if (!row) return make_unexpected(row.error());
    if (!*row) return rows;
    // The hash is passed on as raw bytes with no check of its length, so a reader has to validate
    // it before using it as a content hash.
    rows.push_back({query->column_text(0), query->column_blob(1), library_sql::read_unsigned(query->column_int64(2))});
  }
}

// Succeeds as well when the path has no row.
Status<LibraryError> store_removed_path_delete(db::Connection& connection, std::string_view path) {
  auto remove = prepare(connection, "DELETE FROM sync_removed_paths WHERE path = ?1");
  if (!remove) return make_unexpected(remove.error());
  if (auto b = bind_text(*remove, 1, path); !b) return b;
  return check(remove->run());
}

Result<std::optional<ContentHash>, LibraryError> store_asset_hash_by_id(db::Connection& connection,
                                                                       const Uuid& asset_id) {
  auto query = prepare(connection, "SELECT original_hash FROM assets WHERE id = ?1");
  if (!query) return make_unexpected(query.error());
  if (auto b = bind_text(*query, 1, asset_id.to_string()); !b) return make_unexpected(b.error());
  auto row = step(*query);
  if (!row) return make_unexpected(row.error());
  if (!*row) return std::optional<ContentHash>{};
  return ContentHash::from_bytes(query->column_blob(0));
}

// The hash is bound as a blob to match how original_hash is read elsewhere; text would not compare
// equal to it. The pending pass uses this lookup to tell whether an asset's row is here.
Result<std::optional<Uuid>, LibraryError> store_asset_id_by_hash(db::Connection& connection, const ContentHash& hash) {
  auto query = prepare(connection, "SELECT id FROM assets WHERE original_hash = ?1");
  if (!query) return make_unexpected(query.error());
  if (auto b = check(query->bind_blob(1, std::span<const std::uint8_t>(hash.bytes()))); !b) {
    return make_unexpected(b.error());
  }
  auto row = step(*query);
  if (!row) return make_unexpected(row.error());
  if (!*row) return std::optional<Uuid>{};
  return Uuid::parse(query->column_text(0));
}

Status<LibraryError> trash_receipt_note(db::Connection& connection, const Op& op, std::int64_t received_ms) {
  // Only a deleted_at op that carries an integer time counts as trashing; one with another kind of
  // value leaves the receipt as it is.
  if (op.field != OpField::DeletedAt || !std::holds_alternative<std::int64_t>(op.value)) return {};
  if (!std::holds_alternative<AssetKey>(op.entity)) return {};
  const std::string entity = entity_key_to_string(op.entity);
  // A repeated receipt can only move the time forward: with 500 stored, 300 leaves 500 and 800
  // replaces it.
  return library_sql::run(connection,
                          "INSERT INTO trash_received (entity, received_at) VALUES (?1, ?2) "
                          "ON CONFLICT (entity) DO UPDATE SET received_at = MAX(received_at, excluded.received_at)",
                          {std::string_view(entity), received_ms});
}

// Unlike the single note above, this one leaves an existing receipt alone even when `received_ms`
// is later, so running it again does not move times already noted. It works on the parked rows
// directly, without taking or decoding them.
Status<LibraryError> trash_receipts_note_waiting(db::Connection& connection, std::int64_t received_ms) {
  return library_sql::run(connection,
                          "INSERT OR IGNORE INTO trash_received (entity, received_at) SELECT entity, ?1 "
                          "FROM sync_pending WHERE field = 'deleted_at' AND entity LIKE 'asset:%'",
                          {received_ms});
}

}  // namespace quillory
