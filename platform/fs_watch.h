#pragma once
// A recursive, debounced watch of a folder tree on inotify. Its own thread reads the kernel's
// events, adds watches for folders that appear, and hands on, at each tick, every path that has
// been quiet for the debounce time, as one batch. A queue overflow is marked for a rescan; a
// folder that cannot be watched (the system's watch limit reached) is reported once and then
// looked at by timed passes instead.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/base/result.h"

namespace quillory::platform {

enum class FsEventKind { Create, Modify, Remove };

struct FsEvent {
  FsEventKind kind = FsEventKind::Modify;
  std::vector<std::filesystem::path> paths;
  bool needs_rescan = false;  // events were lost: the whole tree must be looked at
};

struct FsWatchFailure {
  std::filesystem::path folder;
  std::string error;
};

// One debounced batch.
struct FsBatch {
  std::vector<std::string> errors;
  std::vector<FsEvent> events;
  std::vector<FsWatchFailure> unwatched;  // folders newly left to timed passes
};

struct FsWatchOptions {
  std::chrono::milliseconds debounce{500};
  std::chrono::milliseconds tick{100};
  // How often the folders that could not be watched are passed over (a modification of each is
  // reported) and their watches tried again.
  std::chrono::milliseconds unwatched_pass{60'000};
  // The most folders watched at once; further folders are treated as when the system's limit
  // is reached.
  std::size_t watch_limit = std::numeric_limits<std::size_t>::max();
  // Whether a folder below the root is watched (with what lies below it); all when empty.
  std::function<bool(const std::filesystem::path& folder)> descend;
};

using FsBatchHandler = std::function<void(FsBatch batch)>;

class FsWatcher {
 public:
  // Watches the root and every folder below it. Fails with the system's text when the root
  // cannot be watched. The handler runs on the watcher's thread and must not block for long.
  static Result<std::unique_ptr<FsWatcher>, std::string> start(const std::filesystem::path& root,
                                                               FsWatchOptions options, FsBatchHandler handler);
  // Stops the thread; no handler call follows.
  ~FsWatcher();
  FsWatcher(const FsWatcher&) = delete;
  FsWatcher& operator=(const FsWatcher&) = delete;

  struct State;

 private:
  explicit FsWatcher(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace quillory::platform
