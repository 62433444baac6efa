#include "core/import/import_event.h"

#include "core/base/overloaded.h"

namespace quillory {

Json import_stats_json(const ImportStats& stats) {
  return json_object({
      {"total_files", stats.total_files},
      {"imported_photos", stats.imported_photos},
      {"imported_videos", stats.imported_videos},
      {"restored", stats.restored},
      {"skipped", stats.skipped},
      {"failed", stats.failed},
      {"not_media", stats.not_media},
      {"cancelled", stats.cancelled},
  });
}

void import_stats_count(ImportStats& stats, const ImportEvent& event) {
  using namespace import_events;
  std::visit(Overloaded{
                 [&](const FileImported& e) { ++(e.asset_kind == "video" ? stats.imported_videos : stats.imported_photos); },
                 [&](const FileRestored&) { ++stats.restored; },
                 [&](const FileSkipped&) { ++stats.skipped; },
                 [&](const FileFailed&) { ++stats.failed; },
                 [&](const FileNotMedia&) { ++stats.not_media; },
                 [](const auto&) {},
             },
             event);
}

const std::string* import_outcome_asset_id(const ImportEvent& event) {
  using namespace import_events;
  return std::visit(Overloaded{
                        [](const FileImported& e) { return &e.asset_id; },
                        [](const FileRestored& e) { return &e.asset_id; },
                        [](const FileSkipped& e) { return &e.existing_asset_id; },
                        [](const auto&) -> const std::string* { return nullptr; },
                    },
                    event);
}

}  // namespace quillory
