#pragma once
// The highest segment number this computer has published in its own directory. Pruning can
// empty the directory and a listing can be stale, yet a new segment must never reuse a number
// that other computers' cursors have passed. Kept in `sync_cursor` under a key that is no
// device id, so cursor listings pass it by.
#include <cstdint>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"

namespace quillory {

// The greater of the remembered number and this computer's cursor of its own directory.
Result<std::uint64_t, LibraryError> published_mark_get(db::Connection& connection, const Uuid& device);
// Never lowers the stored number.
Status<LibraryError> published_mark_raise(db::Connection& connection, const Uuid& device, std::uint64_t sequence);

}  // namespace quillory
