#include "core/sync/runtime/sync_blocking.h"

#include <system_error>

#include "core/base/io_error.h"

namespace quillory {

LibraryError sync_step_lost(const TaskFailure& failure) {
  return LibraryError::io("<sync>", IoError::with_message(std::errc::io_error, failure.text()));
}

Result<OutboxStats, LibraryError> sync_outbox_stats(const SyncSite& site) {
  auto connection = site.pool.acquire();
  if (!connection) return make_unexpected(LibraryError(connection.error()));
  return store_outbox_stats(**connection);
}

}  // namespace quillory
