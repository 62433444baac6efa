#include "core/import/import_event.h"

#include "core/base/overloaded.h"

namespace quillory {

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
