#pragma once
// Moves journaled local operations from `sync_outbox` into the library folder as this
// computer's next segments, at most 500 lines each, and drops a batch from the outbox only
// once its segment is in place.
#include <cstdint>

#include "core/base/result.h"
#include "core/library/library_error.h"
#include "core/sync/exchange/sync_site.h"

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

}  // namespace quillory
