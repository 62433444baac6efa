#include "core/tags/tag_availability.h"

#include <vector>

#include "core/derived/generation.h"
#include "core/derived/rows.h"
#include "core/derived/tag_vectors.h"
#include "core/library/scan_status.h"
#include "core/scan/scan_query.h"
#include "core/tags/label_vectors.h"
#include "mlrt/model_catalogue.h"

namespace quillory {

std::optional<std::string> tag_unavailable_reason() {
  for (const std::string_view file : {kSceneImageModelFile, kSceneTextModelFile}) {
    if (model_file(file).state != ModelFileState::Published) {
      return "the scene model has not been published yet, so scene tags are not available in this version";
    }
  }
  return std::nullopt;
}

namespace {

Result<std::vector<Uuid>, ScanIndexError> tagged_assets(db::Connection& connection) {
  auto select = connection.prepare("SELECT id FROM assets WHERE tag_status = " + scan_status::sql(scan_status::kTagged));
  if (!select) return make_unexpected(ScanIndexError::database(select.error().text()));
  std::vector<Uuid> ids;
  for (;;) {
    auto row = select->step();
    if (!row) return make_unexpected(ScanIndexError::database(row.error().text()));
    if (!*row) break;
    auto id = Uuid::parse(select->column_text(0));
    if (!id) return make_unexpected(ScanIndexError::bad_asset_id(select->column_text(0)));
    ids.push_back(*id);
  }
  return ids;
}

}  // namespace

Result<std::uint32_t, ScanIndexError> tags_follow_vectors(const Library& library, const std::string& version) {
  if (tag_vectors_recorded(library) == version) return 0u;
  std::uint32_t reset = 0;
  auto cleared = scan_store_in_transaction<ScanIndexError>(library.pool, [&](db::Connection& connection) -> Status<ScanIndexError> {
    auto ids = tagged_assets(connection);
    if (!ids) return make_unexpected(std::move(ids.error()));
    for (const Uuid& id : *ids) {
      if (auto gone = rows_clear_kind(connection, DerivedKind::Tags, id); !gone) {
        return make_unexpected(ScanIndexError::of_library(gone.error()));
      }
      if (auto pending = scan_status_set(connection, kTagStatus, id, TagStatus::Pending); !pending) return pending;
    }
    if (auto forgotten = derived_exports_clear_kind(connection, DerivedKind::Tags); !forgotten) {
      return make_unexpected(ScanIndexError::of_library(forgotten.error()));
    }
    reset = static_cast<std::uint32_t>(ids->size());
    return {};
  });
  if (!cleared) return make_unexpected(std::move(cleared.error()));
  if (auto saved = device_setting_set(*library.device_settings, kTagVectorsSetting, Json(version)); !saved) {
    return make_unexpected(ScanIndexError::of_library(saved.error()));
  }
  return reset;
}

Result<std::uint32_t, ScanIndexError> tags_follow_program_vectors(const Library& library) {
  if (tag_unavailable_reason()) return 0u;
  return tags_follow_vectors(library, tag_vectors_version());
}

}  // namespace quillory
