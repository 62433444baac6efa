#include "core/tags/tag_result_store.h"

#include "core/db/transaction.h"
#include "core/derived/rows.h"
#include "core/tags/builtin_tag_data.h"
#include "core/tags/library_tags.h"

namespace quillory {

Status<TagIndexError> tag_result_store(const db::Pool& pool, const Uuid& asset_id, const std::vector<TagScore>& scores) {
  std::vector<ArtifactTag> rows;
  std::vector<std::string> ids;
  for (const TagScore& score : scores) {
    rows.push_back(ArtifactTag{score.label_id, static_cast<double>(score.probability)});
    ids.push_back(score.label_id);
  }
  const std::string search_text = tag_search_text(builtin_vocabulary(), ids);
  auto connection = pool.acquire();
  if (!connection) return make_unexpected(TagIndexError::database(connection.error().text()));
  auto transaction = db::Transaction::begin(**connection);
  if (!transaction) return make_unexpected(TagIndexError::database(transaction.error().text()));
  if (auto written = rows_replace_tags(**connection, asset_id, rows, search_text); !written) {
    return make_unexpected(TagIndexError{TagIndexError::Kind::Library, {}, written.error()});
  }
  if (auto marked = tag_status_set(**connection, asset_id, TagStatus::Tagged); !marked) return marked;
  if (auto committed = transaction->commit(); !committed) {
    return make_unexpected(TagIndexError::database(committed.error().text()));
  }
  return {};
}

}  // namespace quillory
