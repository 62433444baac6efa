#include "core/housekeeping/camera_text_repair.h"

#include <string>
#include <utility>

#include "core/albums/asset_camera_texts.h"
#include "core/compute/task.h"
#include "core/library/library_error.h"
#include "core/observability/log.h"

namespace quillory {

QUILLORY_ASIO_FRAMES_BEGIN
// One blocking job per batch, so that a cancelled housekeeping run ends between batches rather
// than after a pass over the whole catalogue.
asio::awaitable<void> camera_text_repair(db::Pool pool) {
  std::string after;
  for (;;) {
    auto batch = [pool, after]() -> Result<CameraBatch, LibraryError> {
      auto connection = pool.acquire();
      if (!connection) return make_unexpected(LibraryError(connection.error()));
      return asset_camera_backfill_batch(**connection, after);
    };
    TaskResult<Result<CameraBatch, LibraryError>> done = co_await run_blocking(std::move(batch));
    const std::string error = !done ? done.error().text() : !*done ? done->error().message() : std::string();
    if (!error.empty()) {
      log_warn("quillory::library", "asset camera backfill failed", {{"error", error}});
      co_return;
    }
    if ((*done)->filled == 0) co_return;
    after = std::move((*done)->last_id);
  }
}
QUILLORY_ASIO_FRAMES_END

}  // namespace quillory
