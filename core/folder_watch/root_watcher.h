#pragma once
// The folder watch's watcher on a library root, and the thread that carries its batches to the
// asynchronous side. The watcher's handler never waits (its queue is unbounded); the pump owns
// the watcher and waits instead, on a queue of 16 batches, so that a busy watch loses nothing.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/base/result.h"
#include "core/compute/channel.h"
#include "core/compute/task.h"
#include "platform/fs_watch.h"

namespace quillory {

// What one debounced batch of file-system events amounts to for the folder watch: a rescan of
// the whole library, the paths that changed, or nothing worth looking at.
struct WatchBatch {
  struct Rescan {};
  using Paths = std::vector<std::filesystem::path>;  // absolute, in event order, duplicates possible
  std::variant<Rescan, Paths> value;

  bool is_rescan() const { return std::holds_alternative<Rescan>(value); }
};

// Rescan when the watcher reported errors or lost events. Otherwise the paths of every event
// with at least one path that counts: outside the root, or below it with no component that is
// hidden, ignored or not valid UTF-8. None when no event counts.
std::optional<WatchBatch> watch_batch_from_events(const std::filesystem::path& root, const platform::FsBatch& batch);

// A component under the root that the watch passes by (".quillory", "@eaDir", ...).
bool watch_ignores_component(const std::filesystem::path& component);

inline constexpr std::size_t kWatchPumpCapacity = 16;

// The watcher and the receiving end of its handler's queue, owned together: the watch ends
// when this is dropped.
struct WatchHandle {
  std::unique_ptr<platform::FsWatcher> watcher;
  ChannelReceiver<WatchBatch> batches;
};

struct RootWatchOptions {
  platform::FsWatchOptions fs;  // debounce 500 ms, tick 100 ms
};

// Watches the root and every folder below it but the hidden and ignored ones. A folder that
// cannot be watched is logged once per watcher, with the first such folder, and is passed over
// every minute instead. The watcher's error text when the root cannot be watched.
Result<WatchHandle, std::string> root_watcher_create(const std::filesystem::path& root, RootWatchOptions options = {});

// The same on the blocking pool.
Task<TaskResult<Result<WatchHandle, std::string>>> root_watcher_spawn(std::filesystem::path root);

// Starts the pump's own thread, which nobody joins: it ends, dropping the watcher, when the
// returned receiver is gone (within about a second) or the watcher's queue closes.
ChannelReceiver<WatchBatch> watch_pump_spawn(WatchHandle handle);

}  // namespace quillory
