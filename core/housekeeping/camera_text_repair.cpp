#include "core/housekeeping/camera_text_repair.h"

#include <string>
#include <utility>

#include "core/albums/asset_camera_texts.h"
#include "core/compute/task.h"
#include "core/library/library_error.h"
#include "core/observability/log.h"

namespace quillory {

asio::awaitable<void> camera_text_repair(db::Pool pool) {
  auto repair = [pool = std::move(pool)]() -> Status<LibraryError> {
    auto connection = pool.acquire();
    if (!connection) return make_unexpected(LibraryError(connection.error()));
    auto filled = asset_camera_backfill(**connection);
    if (!filled) return make_unexpected(filled.error());
    return {};
  };
  TaskResult<Status<LibraryError>> done = co_await run_blocking(std::move(repair));
  const std::string error = !done ? done.error().text() : !*done ? done->error().message() : std::string();
  if (!error.empty()) log_warn("quillory::library", "asset camera backfill failed", {{"error", error}});
}

}  // namespace quillory
