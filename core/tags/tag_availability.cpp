#include "core/tags/tag_availability.h"

#include <vector>

#include "core/derived/rows.h"
#include "core/library/scan_status.h"
#include "core/scan/scan_query.h"
#include "core/tags/image_encoder.h"
#include "mlrt/model_catalogue.h"

namespace quillory {

std::optional<std::string> tag_unavailable_reason() {
  if (model_file(kSceneModelFile).state != ModelFileState::Published) {
    return "the scene model has not been published yet, so scene tags are not available in this version";
  }
  if (model_file(kLabelVectorsFile).state != ModelFileState::Published) {
    return "the scene labels of this version are stand-ins, so scene tags are not available in this version";
  }
  return std::nullopt;
}

std::string tag_vectors_version() { return std::string(model_file(kLabelVectorsFile).sha256); }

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
  const std::optional<Json> recorded = device_setting_get(*library.device_settings, kTagVectorsSetting);
  if (recorded && recorded->is_string() && recorded->get<std::string>() == version) return 0u;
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
    reset = static_cast<std::uint32_t>(ids->size());
    return {};
  });
  if (!cleared) return make_unexpected(std::move(cleared.error()));
  if (auto saved = device_setting_set(*library.device_settings, kTagVectorsSetting, Json(version)); !saved) {
    return make_unexpected(ScanIndexError::of_library(saved.error()));
  }
  return reset;
}

}  // namespace quillory
