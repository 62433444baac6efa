#include "core/folder_watch/watch_scopes.h"

#include <set>
#include <string>

#include "core/library/library_paths.h"

namespace quillory {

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
    if (paths == nullptr) return std::nullopt;
    for (const fs::path& path : *paths) {
      const std::optional<std::string> relative = watched_relative(root, path);
      if (!relative) continue;
      const std::string parent = relative_path_parent(*relative);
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
