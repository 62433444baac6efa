#pragma once
// The one way a local change of replicated intent enters the op log: stamped with this
// computer's next clock value, queued in the outbox and recorded in the field clock, in the
// same catalogue transaction as the change itself.
#include <cstdint>
#include <vector>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/library/device_context.h"
#include "core/db/pool.h"
#include "core/db/transaction.h"
#include "core/library/library_error.h"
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
// and one operation per asset that has a usable content hash is journaled. Nothing of the
// request stays when any step fails.
struct AssetFieldChange {
  OpField field = OpField::Favorite;
  OpValue value;
  std::vector<Uuid> asset_ids;
  std::int64_t updated_at_ms = 0;
};
Status<LibraryError> journal_record_asset_change(const db::Pool& pool, const JournalClock& clock,
                                                 const AssetFieldChange& change);

}  // namespace quillory
