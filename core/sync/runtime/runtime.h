#pragma once
// The sync runtime: the background loop of an open library that sends, polls the share, pulls
// and runs the housekeeping, with the timing rules it follows. Uses the exchange, the op log,
// the library, the housekeeping's repairs and the derived results' ingest.
//
// The sync runtime's warnings: the message and the failure under "error"; the machinery goes on.
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/base/result.h"
#include "core/compute/task.h"
#include "core/library/library.h"
#include "core/library/library_error.h"
#include "core/oplog/store.h"
#include "core/sync/exchange/exchange.h"

namespace quillory {

inline constexpr std::string_view kSyncLogTarget = "quillory::sync";

void sync_warn(std::string_view message, const LibraryError& error);

// How the runtime's loops run a blocking step of the exchange: on the blocking pool, holding
// the library for as long as the step borrows it through its site.

// A blocking thread that ended without an answer, as the exchange reports it: Io naming "<sync>".
LibraryError sync_step_lost(const TaskFailure& failure);

// The outbox's count and newest stamp, on a pooled connection of the site's catalogue.
Result<OutboxStats, LibraryError> sync_outbox_stats(const SyncSite& site);

// Runs step(site) on the blocking pool; the step's own outcome, or sync_step_lost. Await it at
// once: the library is copied when the coroutine starts. GCC 12 destroys some temporaries of a
// co_await expression twice, so the step should be a lambda without owning captures.
template <class F>
asio::awaitable<std::invoke_result_t<F&, const SyncSite&>> sync_blocking(const std::shared_ptr<Library>& held, F step) {
  auto job = [library = held, step = std::move(step)]() mutable {
    const SyncSite site = library_sync_site(*library);
    return step(site);
  };
  auto ran = co_await run_blocking(std::move(job));
  if (!ran) co_return make_unexpected(sync_step_lost(ran.error()));
  co_return std::move(*ran);
}

}  // namespace quillory
