#include "core/tags/tag_result_store.h"

#include "core/derived/rows.h"
#include "core/scan/scan_query.h"
#include "core/tags/builtin_tag_data.h"
#include "core/tags/library_tags.h"

namespace quillory {

Status<ScanIndexError> tag_result_store(const db::Pool& pool, const Uuid& asset_id, const std::vector<TagScore>& scores) {
  std::vector<ArtifactTag> rows;
  std::vector<std::string> ids;
  for (const TagScore& score : scores) {
    rows.push_back(ArtifactTag{score.label_id, static_cast<double>(score.probability)});
    ids.push_back(score.label_id);
  }
  const std::string search_text = tag_search_text(builtin_vocabulary(), ids);
  return scan_store_in_transaction<ScanIndexError>(pool, [&](db::Connection& connection) -> Status<ScanIndexError> {
    if (auto written = rows_replace_tags(connection, asset_id, rows, search_text); !written) {
      return make_unexpected(ScanIndexError::of_library(written.error()));
    }
    return tag_status_set(connection, asset_id, TagStatus::Tagged);
  });
}

}  // namespace quillory
