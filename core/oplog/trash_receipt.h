#pragma once
// When this computer received another computer's trashing of an asset. The trash reaper counts
// the 30 days from the later of that and the stored trash time, so a wrong or hostile clock
// elsewhere cannot make an original vanish before its owner here could restore it.
#include <cstdint>

#include "core/base/result.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"
#include "core/oplog/op.h"

namespace quillory {

// Notes `received_ms` for an operation that trashes an asset; any other operation writes nothing.
Status<LibraryError> trash_receipt_note(db::Connection& connection, const Op& op, std::int64_t received_ms);

// Notes `received_ms` for every waiting trash operation that has no receipt yet (those a
// snapshot brought).
Status<LibraryError> trash_receipts_note_waiting(db::Connection& connection, std::int64_t received_ms);

}  // namespace quillory
