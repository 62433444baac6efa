/*
 * Picked paths become one group per pair of picked root and folder that directly holds files,
 * while files picked by themselves go to a separate list. The recursive walks of one call all
 * append to the same groups through the shared Walk.
 */
#include <map>

#include "core/import/import_plan.h"
#include "core/import/walk_rules.h"

namespace quillory {
namespace {

struct Walk {
  const std::atomic<bool>& cancel;
  std::vector<SourceGroup>& groups;
  std::map<std::pair<std::filesystem::path, std::filesystem::path>, std::size_t> index;
};

void walk_folder(const std::filesystem::path& root, const std::filesystem::path& folder, Walk& walk) {
  for (const auto& entry : read_dir_sorted(folder)) {
    if (walk.cancel.load()) return;
    const auto meta = entry_metadata(entry);
    if (!meta) continue;
    if (meta->kind == EntryKind::Folder) {
      walk_folder(root, entry, walk);
      continue;
    }
    // Sockets, pipes and devices are no media, and opening a pipe would block the import.
    if (meta->kind != EntryKind::File) continue;
    // try_emplace stores the next free position only for a new pair, so a folder without files
    // gets no group. The position is looked up again for each file because groups of a subfolder
    // can be pushed between two files of the same folder.
    const auto [at, added] = walk.index.try_emplace({root, folder}, walk.groups.size());
    if (added) {
      walk.groups.push_back(SourceGroup{root, folder, {}});
    }
    walk.groups[at->second].files.push_back(entry);
  }
}

}  // namespace

WalkResult import_inputs_walk(const std::vector<std::filesystem::path>& picked, const std::atomic<bool>& cancel) {
  WalkResult result;
  Walk walk{cancel, result.groups, {}};
  for (const auto& path : picked) {
    if (cancel.load()) break;
    const auto any_name = entry_metadata_any_name(path);
    if (any_name && any_name->kind == EntryKind::Folder) {
      walk_folder(path, path, walk);
      continue;
    }
    const auto meta = entry_metadata(path);
    if (meta && meta->kind == EntryKind::File) result.loose_files.push_back(path);
  }
  return result;
}

}  // namespace quillory
