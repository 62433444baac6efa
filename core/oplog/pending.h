#pragma once
// Operations of other computers that name an asset or a face this computer has no row for yet
// wait in `sync_pending` (the applier parks them) and are carried out once the row exists: by
// the import that inserts the asset, or by a pass after each pull, artifact ingest and start
// from a snapshot.
//
// A waiting operation is carried out only while the field clock of its entity field is not
// newer than its own; a newer local change made after the row appeared wins, and the waiting
// one is dropped. The waiting operations of one pass are carried out in clock order.
#include <cstdint>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"

namespace quillory {

struct Library;

// On the caller's connection, inside its transaction: the number carried out.
Result<std::uint64_t, LibraryError> apply_pending_in_place(db::Connection& connection);

// The same in a transaction of its own; a failure rolls the whole pass back, every taken row
// included.
Result<std::uint64_t, LibraryError> apply_pending_ops(const Library& library);

// The waiting asset fields of an asset that an import has just inserted, inside the import's
// transaction; written into the new row without looking for it by hash again.
Status<LibraryError> apply_pending_for_asset(db::Connection& connection, const Uuid& asset_id,
                                             const ContentHash& hash);

}  // namespace quillory
