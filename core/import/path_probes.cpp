/*
 * Path questions are answered here without following links, and a set of changed folders is cut
 * down to the entries that no whole-tree entry already covers.
 */
#include "core/import/path_probes.h"

#include <sys/stat.h>

#include <algorithm>

namespace quillory {
namespace {

bool covers(const ChangedPath& tree, const ChangedPath& entry) {
  if (tree == entry) return false;
  if (tree.first.empty()) return !entry.first.empty();
  // The slash keeps siblings apart: the tree "a/b" covers "a/b/c" but not "a/bc".
  const std::string prefix = tree.first + "/";
  if (entry.first.size() > prefix.size() && entry.first.starts_with(prefix)) return true;
  return entry.second == ChangedScope::Files && entry.first == tree.first;
}

}  // namespace

DirProbe path_dir_probe(const std::filesystem::path& path) {
  struct stat info {};
  // A path that no longer exists ends here too, so Unreadable does not tell gone from denied.
  if (::lstat(path.c_str(), &info) != 0) return DirProbe::Unreadable;
  return S_ISDIR(info.st_mode) ? DirProbe::Folder : DirProbe::NotFolder;
}

std::optional<std::vector<ChangedPath>> changed_paths_roots(const std::set<ChangedPath>& changed) {
  std::vector<ChangedPath> kept;
  for (const auto& entry : changed) {
    // Compared with the whole set, not with kept, so the result does not depend on which entry
    // comes first.
    const bool covered = std::any_of(changed.begin(), changed.end(), [&](const ChangedPath& other) {
      return other.second == ChangedScope::Tree && covers(other, entry);
    });
    if (covered) continue;
    if (kept.size() == kMaxChangedRoots) return std::nullopt;
    kept.push_back(entry);
  }
  return kept;
}

}  // namespace quillory
