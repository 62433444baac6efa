#pragma once
// Operations of other computers that name an asset or a face this computer has no row for yet
// wait in `sync_pending` (the applier parks them) and are carried out once the row exists: by
// the import that inserts the asset, or by a pass after each pull, artifact ingest and start
// from a snapshot. A copy_of operation whose original has no row here waits under the original's
// key instead, and is carried out the same way once the original's row exists.
//
// A waiting operation is carried out only while the field clock of its entity field is not
// newer than its own; a newer local change made after the row appeared wins, and the waiting
// one is dropped. The waiting operations of one pass are carried out in clock order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"

namespace quillory {

struct Library;

// On the caller's connection, inside its transaction: the number carried out.
Result<std::uint64_t, LibraryError> apply_pending_in_place(db::Connection& connection);

// One slice of that pass, for callers that must not hold the write lock for long: the waiting
// entities whose key sorts after `after`, up to `limit` of them that have a row here. Entities
// are independent, so slices in key order give the same end state as one pass.
struct PendingSlice {
  std::uint64_t carried_out = 0;
  bool more = false;         // the pass goes on with a next slice ...
  std::string last_entity;   // ... after this entity
};
Result<PendingSlice, LibraryError> apply_pending_slice(db::Connection& connection, std::string_view after,
                                                       std::size_t limit);

// The same in a transaction of its own; a failure rolls the whole pass back, every taken row
// included.
Result<std::uint64_t, LibraryError> apply_pending_ops(const Library& library);

// The waiting asset fields of an asset that an import has just inserted, inside the import's
// transaction; written into the new row without looking for it by hash again.
Status<LibraryError> apply_pending_for_asset(db::Connection& connection, const Uuid& asset_id,
                                             const ContentHash& hash);

}  // namespace quillory
