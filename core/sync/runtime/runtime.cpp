#include "core/sync/runtime/runtime.h"

#include <system_error>

#include "core/base/io_error.h"
#include "core/library/library_sql.h"
#include "core/observability/log.h"

namespace quillory {

void sync_warn(std::string_view message, const LibraryError& error) {
  log_warn(kSyncLogTarget, message, {{"error", error.message()}});
}

LibraryError sync_step_lost(const TaskFailure& failure) {
  return LibraryError::io("<sync>", IoError::with_message(std::errc::io_error, failure.text()));
}

Result<OutboxStats, LibraryError> sync_outbox_stats(const SyncSite& site) {
  auto connection = library_sql::check(site.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  return store_outbox_stats(**connection);
}

}  // namespace quillory
