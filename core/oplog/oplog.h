#pragma once
// The op log: every replicated change as an operation stamped with a hybrid clock, journaled
// with the change, carried into the catalogue by the applier (last writer wins per field) and
// parked until its row exists. Uses the library, the editor's stacks and the person graph.
//
// The one way a local change of replicated intent enters the op log: stamped with this
// computer's next clock value, queued in the outbox and recorded in the field clock, in the
// same catalogue transaction as the change itself.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/pool.h"
#include "core/db/transaction.h"
#include "core/library/device_context.h"
#include "core/library/library.h"
#include "core/library/library_error.h"
#include "core/library/library_settings.h"
#include "core/library/library_sql.h"
#include "core/oplog/op.h"

namespace quillory {

struct Library;

// What the journal needs of the open library: its clock and this computer's device id in it.
struct JournalClock {
  const Clock& clock;
  Uuid device;
};
JournalClock journal_clock(const Library& library);

// The caller has changed nothing yet: the operation is queued and then carried out through the
// applier, exactly as a received one. The caller commits; on any error it rolls back, and the
// tick, the outbox row and the field clock go with it.
Status<LibraryError> journal_record_op(db::Transaction& transaction, const JournalClock& clock, EntityKey entity,
                                       OpField field, OpValue value);

// The caller has already written the change into its rows: only the field clock and the outbox.
Status<LibraryError> journal_record_asset_ops(db::Transaction& transaction, const JournalClock& clock,
                                              EntityKey entity, OpField field, OpValue value);

// Asset fields changed by asset id, in a transaction of its own: each asset's row is written
// and one operation per asset that has a usable content hash is journaled. An id that no asset
// has fails the change ("asset {id} not found"). Nothing of the request stays when any step fails.
struct AssetFieldChange {
  OpField field = OpField::Favorite;
  OpValue value;
  std::vector<Uuid> asset_ids;
  std::int64_t updated_at_ms = 0;
};
Status<LibraryError> journal_record_asset_change(const db::Pool& pool, const JournalClock& clock,
                                                 const AssetFieldChange& change);

// The transaction of a change that reads before it journals (an existence check, the next sort
// order, neighbouring positions): begun IMMEDIATE, so it holds the write lock from its first
// read and a concurrent writer can neither slip in between nor make the upgrade fail at once
// with SQLITE_BUSY. The body's operations and effects are committed together or not at all.

// `body` takes the db::Transaction& and returns a Result<T, LibraryError>; on success the
// transaction is committed, on any failure rolled back.
template <class Body>
auto in_write_transaction(const db::Pool& pool, Body&& body) -> decltype(body(std::declval<db::Transaction&>())) {
  auto connection = library_sql::check(pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto transaction = library_sql::check(db::Transaction::begin(**connection, db::TransactionKind::Immediate));
  if (!transaction) return make_unexpected(transaction.error());
  auto result = std::forward<Body>(body)(*transaction);
  if (!result) return result;
  if (auto committed = library_sql::check(transaction->commit()); !committed) return make_unexpected(committed.error());
  return result;
}

// A change of a library setting: journaled as a `setting` operation of the op log in the same
// transaction as the row.

// Changes a key (none removes it): nothing happens when the cache already holds that value;
// otherwise the setting operation is journaled and applied in one transaction, and the cache
// follows after the commit. On any error table, outbox and cache stay as they were.
Status<LibraryError> library_setting_set(const db::Pool& pool, LibrarySettings& settings, const JournalClock& clock,
                                         const std::string& key, std::optional<Json> value);
Status<LibraryError> library_setting_set(Library& library, const std::string& key, std::optional<Json> value);

// The setting operation journaled and applied inside the caller's transaction, for a change
// that must commit together with other rows; the caller puts the value into the cache once the
// transaction committed.
Status<LibraryError> library_setting_journal(db::Transaction& transaction, const JournalClock& clock,
                                             const std::string& key, const std::optional<Json>& value);

}  // namespace quillory
