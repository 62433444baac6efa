/*
 * Follows a library root in a loop: wait for a batch, take whatever else is queued, reduce the
 * paths to folders, and have those reconciled before waiting again. The probing of paths goes to
 * the blocking pool, so the coroutine's own thread does not wait on the disk. Two kinds of
 * "nothing" must be kept apart: no list stands for the whole library, an empty list for no work.
 */
#include "core/folder_watch/local_watch.h"

#include <set>
#include <string>
#include <utility>

#include "core/compute/task.h"
#include "core/folder_watch/root_watcher.h"
#include "core/library/library_paths.h"

namespace quillory {


// The arguments are taken by value because the coroutine goes on using them after the caller's own
// may be gone.
asio::awaitable<Status<std::string>> local_watch_run(std::filesystem::path root, std::function<bool()> still_current,
                                                     ScopesReconcile reconcile) {
  auto handle = root_watcher_create(root);
  if (!handle) co_return make_unexpected(std::move(handle.error()));
  // The pump now owns the watcher. Leaving this function drops the receiver, and that is what ends
  // the pump and the watch.
  ChannelReceiver<WatchBatch> pump = watch_pump_spawn(std::move(*handle));
  for (;;) {
    std::optional<WatchBatch> first = co_await pump.receive();
    if (!first) co_return Status<std::string>{};
    if (!still_current()) co_return Status<std::string>{};
    // Batches that piled up during the last reconcile are taken together, so a burst of changes
    // costs one run instead of one per batch.
    std::vector<WatchBatch> drained{std::move(*first)};
    while (std::optional<WatchBatch> more = pump.try_receive()) drained.push_back(std::move(*more));
    // The root is copied, not moved, since the next round needs it again.
    auto probe = [root, drained = std::move(drained)] { return watch_scopes(root, drained); };
    auto scopes = co_await run_blocking(std::move(probe));
    if (!scopes) co_return make_unexpected(scopes.error().text());
    // Skips an empty list only; a missing list goes on to the reconcile as the whole library.
    if (*scopes && (*scopes)->empty()) continue;
    Status<std::string> ran = co_await reconcile(std::move(*scopes));
    if (!ran) co_return ran;
  }
}


namespace {

namespace fs = std::filesystem;

// The path's "/"-joined components below the root; none for the root itself, a path outside
// it and a path through an ignored component.
std::optional<std::string> watched_relative(const fs::path& root, const fs::path& path) {
  auto relative = library_path_relativize(root, path);
  if (!relative || relative->empty()) return std::nullopt;
  for (const fs::path& component : fs::path(*relative)) {
    if (watch_ignores_component(component)) return std::nullopt;
  }
  return *relative;
}

}  // namespace

std::optional<std::vector<ChangedPath>> watch_scopes(const fs::path& root, const std::vector<WatchBatch>& batches) {
  std::set<ChangedPath> scopes;
  for (const WatchBatch& batch : batches) {
    const auto* paths = std::get_if<WatchBatch::Paths>(&batch.value);
    // One rescan batch outweighs the paths of all the others, so nothing further is probed.
    if (paths == nullptr) return std::nullopt;
    for (const fs::path& path : *paths) {
      const std::optional<std::string> relative = watched_relative(root, path);
      if (!relative) continue;
      const std::string parent = relative_path_parent(*relative);
      // With 2024/a.jpg a file and 2024/trip a folder, the set receives 2024 as Files and
      // 2024/trip as Tree. A path that cannot be read may have been either, so it is entered both
      // ways. The set merges repeats from several events.
      switch (path_dir_probe(path)) {
        case DirProbe::Folder:
          scopes.insert({*relative, ChangedScope::Tree});
          break;
        case DirProbe::NotFolder:
          scopes.insert({parent, ChangedScope::Files});
          break;
        case DirProbe::Unreadable:
          scopes.insert({parent, ChangedScope::Files});
          scopes.insert({*relative, ChangedScope::Tree});
          break;
      }
    }
  }
  return changed_paths_roots(scopes);
}

}  // namespace quillory
