#include "core/folder_watch/local_watch.h"

#include <utility>

#include "core/compute/task.h"
#include "core/folder_watch/root_watcher.h"
#include "core/folder_watch/watch_scopes.h"

namespace quillory {

QUILLORY_ASIO_FRAMES_BEGIN

// Temporaries stay out of the co_await expressions: GCC 12 destroys some of them twice.
asio::awaitable<Status<std::string>> local_watch_run(std::filesystem::path root, std::function<bool()> still_current,
                                                     ScopesReconcile reconcile) {
  auto handle = root_watcher_create(root);
  if (!handle) co_return make_unexpected(std::move(handle.error()));
  ChannelReceiver<WatchBatch> pump = watch_pump_spawn(std::move(*handle));
  for (;;) {
    std::optional<WatchBatch> first = co_await pump.receive();
    if (!first) co_return Status<std::string>{};
    if (!still_current()) co_return Status<std::string>{};
    std::vector<WatchBatch> drained{std::move(*first)};
    while (std::optional<WatchBatch> more = pump.try_receive()) drained.push_back(std::move(*more));
    auto probe = [root, drained = std::move(drained)] { return watch_scopes(root, drained); };
    auto scopes = co_await run_blocking(std::move(probe));
    if (!scopes) co_return make_unexpected(scopes.error().text());
    if (*scopes && (*scopes)->empty()) continue;
    auto run = reconcile(std::move(*scopes));
    Status<std::string> ran = co_await std::move(run);
    if (!ran) co_return ran;
  }
}

QUILLORY_ASIO_FRAMES_END

}  // namespace quillory
