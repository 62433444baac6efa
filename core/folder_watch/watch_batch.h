#pragma once
// What one debounced batch of file-system events amounts to for the folder watch: a rescan of
// the whole library, the paths that changed, or nothing worth looking at.
#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

#include "platform/fs_watch.h"

namespace quillory {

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

}  // namespace quillory
