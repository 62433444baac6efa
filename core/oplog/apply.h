#pragma once
// Carrying one operation into this computer's catalogue, local or received: last writer wins
// per entity field through the field clocks, and an operation whose target row is not here yet
// is parked in `sync_pending`. Every statement runs on the caller's connection (inside its
// transaction); nothing here begins, commits or rolls back.
//
// Entity kinds carried out here: settings (the `library_settings` row), derived markers
// (nothing to write), every asset field (favorite, rating, deleted_at, the `edits` row of an
// edit stack, the queued paths of file_added and file_removed, the facts an edited copy takes
// from its original), albums (with the member
// clearing of an album delete), members, and people and face assignments (through the people
// appliers, which settle merges and refresh the full-text person names in the same
// transaction). A face assignment whose face row is not here yet waits in `sync_pending`.
//
// An operation whose value does not have its field's shape is skipped (and logged) before it
// changes anything.
#include <cstdint>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"
#include "core/oplog/op.h"

namespace quillory {

// The tally of one batch; the caller starts it at zero and reads it afterwards.
struct ApplyStats {
  std::uint64_t applied = 0;       // carried out
  std::uint64_t waiting = 0;       // parked because the target row is missing
  std::uint64_t skipped = 0;       // lost against the stored field clock
  std::uint64_t artifact_ops = 0;  // carried-out operations on a derived key
  bool settings_changed = false;   // a setting operation was carried out or parked
};

// Records the field clock and, when the operation wins, carries it out or parks it.
Status<LibraryError> apply_op_batch(db::Connection& connection, const Op& op, ApplyStats& stats);

// Carries out an operation that has won its field clock (or comes from the parked ones): true
// when done, false when its target row is missing here.
Result<bool, LibraryError> apply_op(db::Connection& connection, const Op& op);

// Writes one asset field (favorite, rating, deleted_at, edit_stack) into the asset's rows; other
// fields write nothing. `updated_at` is the change time that an edit stack's row keeps.
Status<LibraryError> apply_asset_field(db::Connection& connection, const Uuid& asset_id, OpField field,
                                       const OpValue& value, std::int64_t updated_at);

// Carries out an asset operation into the rows of the asset it names, found here: its field, or
// for copy_of the facts the copy takes from its original.
Status<LibraryError> apply_asset_op(db::Connection& connection, const Uuid& asset_id, const Op& op);

// What an edited copy takes over from its original belongs to the import module, which installs
// it at start; until then a copy_of operation writes nothing. While the original is not here,
// the operation waits in `sync_pending` under the original's key and is carried out once the
// original's row exists.
using CopyFactsWrite = Status<LibraryError> (*)(db::Connection&, const Uuid& original, const Uuid& copy);
void apply_copy_facts_install(CopyFactsWrite write);

}  // namespace quillory
