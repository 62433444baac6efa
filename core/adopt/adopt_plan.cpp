#include "core/adopt/adopt_plan.h"

#include <algorithm>

#include "core/import/placement.h"

namespace quillory {

void plan_clear_root_albums(ImportPlan& plan, const std::filesystem::path& folder) {
  const std::filesystem::path own = folder.lexically_normal();
  for (PlanGroup& group : plan) {
    const bool all_at_top = std::all_of(group.files.begin(), group.files.end(), [&](const PlannedFile& file) {
      return file.source.has_parent_path() && file.source.parent_path().lexically_normal() == own;
    });
    if (all_at_top) group.album_name.reset();
  }
}

AdoptItems adopt_items(const ImportPlan& plan, const std::filesystem::path& library_root, AdoptMode mode) {
  AdoptItems adopt;
  for (ImportItem& planned : plan_items_flatten(plan)) {
    ImportJobItem item;
    item.candidate.capture_hint_ms = planned.folder_date_ms;
    if (mode == AdoptMode::Reorganize && !placed_already(library_root, planned.source, planned.dest_path)) {
      item.candidate.placement = placements::Move{std::move(planned.dest_path)};
      adopt.moved_from.insert(planned.source.parent_path());
    } else {
      item.candidate.placement = placements::InPlace{};
    }
    item.candidate.source_path = std::move(planned.source);
    item.group_index = planned.group_index;
    adopt.items.push_back(std::move(item));
  }
  return adopt;
}

}  // namespace quillory
