#include "core/tags/tag_queries.h"

#include <algorithm>
#include <limits>

#include "core/library/scan_status.h"
#include "core/scan/scan_query.h"
#include "core/search/search.h"

namespace quillory {

Result<std::vector<std::string>, ScanIndexError> asset_label_ids(const db::Pool& pool, const Uuid& asset_id) {
  auto connection = pool.acquire();
  if (!connection) return make_unexpected(ScanIndexError::database(connection.error().text()));
  auto statement =
      (*connection)->prepare("SELECT label_id FROM asset_tags WHERE asset_id = ?1 ORDER BY probability DESC, label_id");
  if (!statement) return make_unexpected(ScanIndexError::database(statement.error().text()));
  if (auto bound = statement->bind_text(1, asset_id.to_string()); !bound) {
    return make_unexpected(ScanIndexError::database(bound.error().text()));
  }
  std::vector<std::string> ids;
  while (true) {
    auto row = statement->step();
    if (!row) return make_unexpected(ScanIndexError::database(row.error().text()));
    if (!*row) return ids;
    ids.push_back(statement->column_text(0));
  }
}

Result<std::uint32_t, ScanIndexError> tagged_count(const db::Pool& pool) {
  auto count = scan_count(
      pool, "SELECT COUNT(*) FROM assets WHERE tag_status = " + scan_status::sql(scan_status::kTagged) + " AND deleted_at IS NULL",
      std::nullopt);
  if (!count) return make_unexpected(ScanIndexError::database(std::move(count.error())));
  return *count;
}

Result<std::vector<std::pair<std::string, std::uint32_t>>, ScanIndexError> library_label_counts(
    const db::Pool& pool, const std::vector<std::string>& selected) {
  std::vector<std::string> distinct;
  for (const std::string& id : selected) {
    if (std::find(distinct.begin(), distinct.end(), id) == distinct.end()) distinct.push_back(id);
  }
  std::string sql = "SELECT t.label_id, COUNT(*) FROM asset_tags t\nJOIN assets a ON a.id = t.asset_id\nWHERE a.deleted_at IS NULL";
  if (!distinct.empty()) sql += " AND t.asset_id IN (" + tag_filter_subquery(distinct.size()) + ")";
  sql += "\nGROUP BY t.label_id ORDER BY t.label_id";
  auto connection = pool.acquire();
  if (!connection) return make_unexpected(ScanIndexError::database(connection.error().text()));
  auto statement = (*connection)->prepare(sql);
  if (!statement) return make_unexpected(ScanIndexError::database(statement.error().text()));
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    if (auto bound = statement->bind_text(static_cast<int>(i + 1), distinct[i]); !bound) {
      return make_unexpected(ScanIndexError::database(bound.error().text()));
    }
  }
  std::vector<std::pair<std::string, std::uint32_t>> counts;
  while (true) {
    auto row = statement->step();
    if (!row) return make_unexpected(ScanIndexError::database(row.error().text()));
    if (!*row) return counts;
    const std::int64_t count = std::clamp<std::int64_t>(statement->column_int64(1), 0,
                                                        std::numeric_limits<std::uint32_t>::max());
    counts.emplace_back(statement->column_text(0), static_cast<std::uint32_t>(count));
  }
}

}  // namespace quillory
