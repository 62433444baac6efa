#include "core/folder_watch/watch_batch.h"

#include <algorithm>

#include "core/base/path_text.h"
#include "core/import/walk_rules.h"

namespace quillory {

namespace {

namespace fs = std::filesystem;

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
  if (!batch.errors.empty()) return WatchBatch{WatchBatch::Rescan{}};
  const auto& events = batch.events;
  if (std::any_of(events.begin(), events.end(), [](const auto& event) { return event.needs_rescan; })) {
    return WatchBatch{WatchBatch::Rescan{}};
  }
  WatchBatch::Paths paths;
  for (const platform::FsEvent& event : events) {
    if (std::none_of(event.paths.begin(), event.paths.end(), [&](const fs::path& path) { return counts(root, path); })) {
      continue;
    }
    paths.insert(paths.end(), event.paths.begin(), event.paths.end());
  }
  if (paths.empty()) return std::nullopt;
  return WatchBatch{std::move(paths)};
}

}  // namespace quillory
