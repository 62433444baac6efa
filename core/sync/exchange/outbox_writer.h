#pragma once
// Moves journaled local operations from `sync_outbox` into the library folder as this
// computer's next segments, at most 500 lines each, and drops a batch from the outbox only
// once its segment is in place.
#include <cstdint>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"
#include "core/sync/exchange/exchange.h"

namespace quillory {

inline constexpr std::int64_t kOutboxBatchSize = 500;

struct FlushReport {
  std::uint64_t segments = 0;  // published by this flush
  std::uint64_t ops = 0;       // outbox rows published and removed
  bool operator==(const FlushReport&) const = default;
};

// Drains the whole outbox. Blocks on the catalogue and the share: run it on a blocking thread.
// A failed publish is Io with the device directory; its batch stays for a later flush.
Result<FlushReport, LibraryError> writer_flush_outbox(const SyncSite& site);

// The highest segment number this computer has published in its own directory. Pruning can
// empty the directory and a listing can be stale, yet a new segment must never reuse a number
// that other computers' cursors have passed. Kept in `sync_cursor` under a key that is no
// device id, so cursor listings pass it by.

// The greater of the remembered number and this computer's cursor of its own directory.
Result<std::uint64_t, LibraryError> published_mark_get(db::Connection& connection, const Uuid& device);
// Never lowers the stored number.
Status<LibraryError> published_mark_raise(db::Connection& connection, const Uuid& device, std::uint64_t sequence);

}  // namespace quillory
