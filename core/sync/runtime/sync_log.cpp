#include "core/sync/runtime/sync_log.h"

#include "core/observability/log.h"

namespace quillory {

void sync_warn(std::string_view message, const LibraryError& error) {
  log_warn(kSyncLogTarget, message, {{"error", error.message()}});
}

}  // namespace quillory
