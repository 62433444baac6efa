/*
 * Sets up the watcher on a root and carries its batches to the asynchronous side through two
 * queues. The watcher's handler filters the events and puts the result in an unbounded queue; a
 * separate thread moves it on to a bounded one, waiting there when the reader is slow. One rule on
 * names decides both which folders are descended into and which events count. Shutdown follows
 * ownership: when the pump's thread returns, the handle it holds is destroyed and the watcher with
 * it.
 */
#include "core/folder_watch/root_watcher.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <thread>
#include <utility>

#include "core/base/path_text.h"
#include "core/import/walk_rules.h"
#include "core/observability/log.h"

namespace quillory {

namespace {

constexpr std::string_view kLogTarget = "quillory::folder_watch";
// Bounds how long a quiet pump takes to notice that its receiver is gone.
constexpr auto kPumpWait = std::chrono::seconds(1);

// A wait has three outcomes: nothing when the queue is closed, a batch, or a timeout, which is
// used to check that someone still listens. While sending blocks on a full queue, new batches
// collect in the handle's unbounded one.
void watch_event_pump(WatchHandle handle, ChannelSender<WatchBatch> out) {
  for (;;) {
    auto next = handle.batches.receive_blocking_for(kPumpWait);
    if (!next) return;  // the watcher's side is gone
    if (auto* batch = std::get_if<WatchBatch>(&*next)) {
      if (!out.send_blocking(std::move(*batch))) return;
    } else if (!out.receiver_alive()) {
      return;
    }
  }
}

}  // namespace

Result<WatchHandle, std::string> root_watcher_create(const std::filesystem::path& root, RootWatchOptions options) {
  // With no practical limit, the handler's try_send cannot fail for lack of room, so it need not
  // wait.
  auto [sender, receiver] = bounded_channel<WatchBatch>(std::numeric_limits<std::size_t>::max());
  // Replaces any descend rule that came with the options.
  options.fs.descend = [](const std::filesystem::path& folder) { return !watch_ignores_component(folder.filename()); };
  // Shared by all copies of the handler. exchange returns the old value, so the first batch with
  // unwatched folders logs and later ones stay silent.
  auto logged = std::make_shared<std::atomic<bool>>(false);
  auto handler = [root, sender = std::move(sender), logged](platform::FsBatch batch) {
    if (!batch.unwatched.empty() && !logged->exchange(true)) {
      const platform::FsWatchFailure& first = batch.unwatched.front();
      log_warn(kLogTarget, "a folder of the library cannot be watched, it is looked at every minute instead",
               {{"path", path_text(first.folder)}, {"error", first.error}});
    }
    if (std::optional<WatchBatch> kept = watch_batch_from_events(root, batch)) (void)sender.try_send(std::move(*kept));
  };
  auto watcher = platform::FsWatcher::start(root, std::move(options.fs), std::move(handler));
  if (!watcher) return make_unexpected(std::move(watcher.error()));
  return WatchHandle{std::move(*watcher), std::move(receiver)};
}

Task<TaskResult<Result<WatchHandle, std::string>>> root_watcher_spawn(std::filesystem::path root) {
  auto job = [root = std::move(root)] { return root_watcher_create(root); };
  return spawn(run_blocking(std::move(job)));
}

ChannelReceiver<WatchBatch> watch_pump_spawn(WatchHandle handle) {
  auto [sender, receiver] = bounded_channel<WatchBatch>(kWatchPumpCapacity);
  // Handle and sender are moved into the thread, which therefore refers to nothing of this call
  // once it is detached.
  std::thread(watch_event_pump, std::move(handle), std::move(sender)).detach();
  // A structured binding is not moved implicitly on return, hence the explicit move.
  return std::move(receiver);
}

namespace {

namespace fs = std::filesystem;

// Components are compared one by one, and those of the root itself are not tested, so a library
// inside a hidden folder still works. Under /photos, /photos/.quillory/x does not count; /photos
// itself does, having no component left to object to.
bool counts(const fs::path& root, const fs::path& path) {
  auto [r, p] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  if (r != root.end()) return true;  // outside the root
  return std::none_of(p, path.end(), [](const fs::path& component) { return watch_ignores_component(component); });
}

}  // namespace

bool watch_ignores_component(const fs::path& component) {
  const std::string& name = component.native();
  return !utf8_valid(name) || is_ignored_entry_name(name);
}

std::optional<WatchBatch> watch_batch_from_events(const fs::path& root, const platform::FsBatch& batch) {
  // Errors and lost events come before the paths, because a list known to be incomplete would
  // leave changes unnoticed.
  if (!batch.errors.empty()) return WatchBatch{WatchBatch::Rescan{}};
  const auto& events = batch.events;
  if (std::any_of(events.begin(), events.end(), [](const auto& event) { return event.needs_rescan; })) {
    return WatchBatch{WatchBatch::Rescan{}};
  }
  WatchBatch::Paths paths;
  for (const platform::FsEvent& event : events) {
    // An event is kept or dropped whole: a rename from an ignored name to a plain one keeps both
    // paths, and the ignored one is sorted out later, when the scopes are made.
    if (std::none_of(event.paths.begin(), event.paths.end(), [&](const fs::path& path) { return counts(root, path); })) {
      continue;
    }
    paths.insert(paths.end(), event.paths.begin(), event.paths.end());
  }
  if (paths.empty()) return std::nullopt;
  return WatchBatch{std::move(paths)};
}

}  // namespace quillory
