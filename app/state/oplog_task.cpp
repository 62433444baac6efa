#include "app/state/oplog_task.h"

#include "app/state/library_state.h"
#include "core/compute/race.h"
#include "core/observability/log.h"

namespace quillory {

namespace {

constexpr std::string_view kLogTarget = "quillory::app::state";
constexpr auto kExitFlushLimit = std::chrono::seconds(5);

asio::awaitable<void> stop_and_join(LibraryState& state) {
  std::optional<OplogTask> loop = co_await state.oplog_task_take();
  if (!loop) co_return;
  if (loop->fire_stop) loop->fire_stop();
  TaskResult<void> ended = co_await loop->task.join();
  if (!ended) {
    log_warn(kLogTarget, "op log: the background task ended abnormally", {{"error", ended.error().text()}});
  }
}

}  // namespace

asio::awaitable<void> oplog_task_stop_wait(LibraryState& state, std::chrono::steady_clock::duration limit) {
  std::optional<std::monostate> finished = co_await with_timeout(limit, stop_and_join(state));
  if (!finished) log_warn(kLogTarget, "op log: the last flush takes too long, not waiting for it");
}

void app_exit_flush(LibraryState& state) { (void)block_on(oplog_task_stop_wait(state, kExitFlushLimit)); }

}  // namespace quillory
