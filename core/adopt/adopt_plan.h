#pragma once
// How adopting a folder uses the import plan: the folder's own files get no album, and each
// file stays where it is or moves, inside the folder, to where the plan puts it.
#include <array>
#include <filesystem>
#include <set>
#include <string_view>
#include <vector>

#include "core/import/import_job.h"
#include "core/import/import_plan.h"

namespace quillory {

enum class AdoptMode { IndexInPlace, Reorganize };
// The wire names, in member order.
inline constexpr std::array<std::string_view, 2> kAdoptModeNames = {"index_in_place", "reorganize"};

// Removes the album name of every group whose files all lie directly in `folder`.
void plan_clear_root_albums(ImportPlan& plan, const std::filesystem::path& folder);

struct AdoptItems {
  std::vector<ImportJobItem> items;
  std::set<std::filesystem::path> moved_from;  // the folders that files are moved out of
};

// In place for IndexInPlace; for Reorganize a move to the planned destination, except for a
// file that already lies there. Never a copy.
AdoptItems adopt_items(const ImportPlan& plan, const std::filesystem::path& library_root, AdoptMode mode);

}  // namespace quillory
