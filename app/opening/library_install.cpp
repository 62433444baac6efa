#include "app/opening/library_install.h"

#include <mutex>
#include <utility>

#include "core/base/path_text.h"
#include "core/compute/asio.h"
#include "core/compute/async_semaphore.h"
#include "core/compute/task.h"
#include "core/library/device_context.h"
#include "core/library/library_paths.h"
#include "core/observability/log.h"
#include "core/observability/logging.h"
#include "core/tags/tag_availability.h"

namespace quillory {

namespace {

struct StarterSlot {
  std::mutex mutex;
  SyncLoopStarter starter;
};

StarterSlot& starter_slot() {
  static StarterSlot slot;
  return slot;
}

SyncLoopStarter sync_loop_starter() {
  StarterSlot& slot = starter_slot();
  std::lock_guard guard(slot.mutex);
  return slot.starter;
}

// One installation at a time: set current, stop the previous loop and start the new one run as
// one unit, or a slower installation could start its loop after a later one and leave a loop
// running for a library that is no longer current.
AsyncMutex& install_lock() {
  static AsyncMutex lock;
  return lock;
}

void logging_start(const Library& library, LibraryState& state) {
  const std::shared_ptr<const DeviceContext>& context = state.device_context();
  const std::filesystem::path catalog_file =
      context ? library_catalog_path(context->local_data_dir, library.manifest.library_uuid) : std::filesystem::path();
  const std::filesystem::path folder = logs_dir(library.root, library.on_network_volume(), catalog_file);
  // The library's own log folder lies in the shared folder, where others can plant links.
  logging_use_folder(path_is_within(folder, library.root) ? LogFolder(library.root, folder) : LogFolder(folder));
}

}  // namespace

void sync_loop_starter_install(SyncLoopStarter starter) {
  StarterSlot& slot = starter_slot();
  std::lock_guard guard(slot.mutex);
  slot.starter = std::move(starter);
}

asio::awaitable<Result<LibraryStatus, std::string>> library_install(LibraryHandle library, LibraryState& state,
                                                                    LibraryInstallOptions options) {
  logging_start(*library, state);
  auto stats_job = [library] { return library_stats_query(*library); };
  auto stats = co_await run_blocking(std::move(stats_job));
  if (!stats) co_return make_unexpected(stats.error().text());
  if (!*stats) co_return make_unexpected(stats->error().message());
  LibraryStatus status{LibraryStatus::Ready{**stats, path_text(library->root)}};
  // From the open on, the library's tags are those of this program's label vectors: tags of
  // others are cleared to be made again, and other computers' tags are taken over only when
  // made with the same vectors.
  auto follow_job = [library] { return tags_follow_program_vectors(*library); };
  auto followed = co_await run_blocking(std::move(follow_job));
  if (!followed || !*followed) {
    log_warn("quillory::tag", "[tag] could not follow the label vectors",
             {LogField{"err", !followed ? followed.error().text() : followed->error().message()}});
  }

  AsyncMutexGuard installing = co_await install_lock().lock();
  state.set_current(library);
  co_await oplog_task_stop_wait(state, options.stop_limit);
  if (SyncLoopStarter start = sync_loop_starter()) {
    if (std::optional<OplogTask> loop = start(library)) {
      // A loop still in the slot is one the stop could not reach in time; it is stopped too.
      std::optional<OplogTask> stale = co_await state.oplog_task_take();
      if (stale && stale->fire_stop) stale->fire_stop();
      co_await state.oplog_task_put(std::move(*loop));
    }
  }
  co_return status;
}

void asset_scope_allow_library(const LibraryStatus& status, shell::AssetScope& scope) {
  const LibraryStatus::Ready* ready = status.ready();
  if (ready == nullptr) return;
  const std::filesystem::path root(ready->root);
  scope.allow_directory(root);
  // The library's own folders lie in the shared folder: a link put in their place must not widen
  // the scope to where it leads.
  for (const std::filesystem::path& folder : {thumbnails_dir(root), proxies_dir(root), faces_dir(root)}) {
    scope.allow_directory_below(root, folder);
  }
}

}  // namespace quillory
