#pragma once
// The op log's tables in this computer's catalogue, one statement per operation, all on the
// connection (usually inside a transaction) that the caller supplies. Unsigned 64-bit values
// are kept in signed columns (clamped to the signed maximum; negatives read back as 0).
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"
#include "core/oplog/hlc.h"
#include "core/oplog/op.h"

namespace quillory {

struct OutboxStats {
  std::uint64_t count = 0;
  std::optional<std::uint64_t> newest_ms;  // none when the outbox is empty
  bool operator==(const OutboxStats&) const = default;
};

struct RemovedPath {
  std::string path;
  std::vector<std::uint8_t> asset_hash;
  std::uint64_t removed_ms = 0;
  bool operator==(const RemovedPath&) const = default;
};

Status<LibraryError> store_outbox_push(db::Connection& connection, std::string_view op_line, std::uint64_t enqueued_ms);
Result<OutboxStats, LibraryError> store_outbox_stats(db::Connection& connection);

// Last writer wins: true when the row was inserted or replaced, false when the stored
// (precedence, clock key) is not smaller than the new one.
Result<bool, LibraryError> store_field_clock_put(db::Connection& connection, std::string_view entity,
                                                 std::string_view field, const Hlc& hlc, std::uint32_t precedence);

// The stored (precedence, clock key) of an entity field; none when it has none.
struct FieldClock {
  std::uint32_t precedence = 0;
  std::string hlc;
  bool operator==(const FieldClock&) const = default;
};
Result<std::optional<FieldClock>, LibraryError> store_field_clock_get(db::Connection& connection,
                                                                     std::string_view entity, std::string_view field);

Status<LibraryError> store_pending_put(db::Connection& connection, std::string_view entity, std::string_view field,
                                       std::string_view op_line);
// Deletes and returns every parked line of the entity.
Result<std::vector<std::string>, LibraryError> store_pending_take(db::Connection& connection, std::string_view entity);

Result<std::optional<std::uint64_t>, LibraryError> store_cursor_get(db::Connection& connection, const Uuid& device);
// Never lowers a stored sequence.
Status<LibraryError> store_cursor_advance(db::Connection& connection, const Uuid& device, std::uint64_t seq);
// Rows whose device is not UUID text are left out.
Result<std::map<Uuid, std::uint64_t>, LibraryError> store_cursors_list(db::Connection& connection);

// Ordered by queued_ms, then path.
Result<std::vector<std::string>, LibraryError> store_added_paths_list(db::Connection& connection);
// One statement per path in order; stops at the first failure.
Status<LibraryError> store_added_path_delete(db::Connection& connection, std::span<const std::string> paths);
// Ordered by removed_ms, then path.
Result<std::vector<RemovedPath>, LibraryError> store_removed_paths_list(db::Connection& connection);
Status<LibraryError> store_removed_path_delete(db::Connection& connection, std::string_view path);

// None when there is no such asset or its stored hash is not 32 bytes.
Result<std::optional<ContentHash>, LibraryError> store_asset_hash_by_id(db::Connection& connection,
                                                                       const Uuid& asset_id);
// None when there is no such asset or its stored id is not UUID text.
Result<std::optional<Uuid>, LibraryError> store_asset_id_by_hash(db::Connection& connection, const ContentHash& hash);

// When this computer received another computer's trashing of an asset. The trash reaper counts
// the 30 days from the later of that and the stored trash time, so a wrong or hostile clock
// elsewhere cannot make an original vanish before its owner here could restore it.

// Notes `received_ms` for an operation that trashes an asset; any other operation writes nothing.
Status<LibraryError> trash_receipt_note(db::Connection& connection, const Op& op, std::int64_t received_ms);

// Notes `received_ms` for every waiting trash operation that has no receipt yet (those a
// snapshot brought).
Status<LibraryError> trash_receipts_note_waiting(db::Connection& connection, std::int64_t received_ms);

}  // namespace quillory
