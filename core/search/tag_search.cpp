#include "core/search/tag_search.h"

#include <algorithm>

#include "core/library/library.h"
#include "core/assets/row_query.h"

namespace quillory {
namespace {

std::vector<std::string_view> distinct(const std::vector<std::string>& labels) {
  std::vector<std::string_view> kept;
  for (const std::string& label : labels) {
    if (std::find(kept.begin(), kept.end(), label) == kept.end()) kept.emplace_back(label);
  }
  return kept;
}

}  // namespace

std::string tag_filter_subquery(std::size_t n) {
  std::string sql = "SELECT asset_id FROM asset_tags WHERE label_id IN (";
  for (std::size_t i = 1; i <= n; ++i) sql += (i == 1 ? "?" : ", ?") + std::to_string(i);
  return sql + ") GROUP BY asset_id HAVING COUNT(*) = " + std::to_string(n);
}

Result<std::vector<AssetRow>, LibraryError> search_photos_by_tags(const Library& library,
                                                                  const std::vector<std::string>& labels,
                                                                  std::size_t limit) {
  const std::vector<std::string_view> kept = distinct(labels);
  if (kept.empty()) return std::vector<AssetRow>();
  const std::string sql = "SELECT " + std::string(kAssetRowColumns) +
                          " FROM assets a WHERE a.deleted_at IS NULL AND a.id IN (" + tag_filter_subquery(kept.size()) +
                          ") ORDER BY a.capture_time IS NULL, a.capture_time DESC, a.id ASC LIMIT " +
                          std::to_string(limit);
  std::vector<library_sql::SqlParam> params(kept.begin(), kept.end());
  auto connection = library.pool.acquire();
  if (!connection) return make_unexpected(LibraryError(connection.error()));
  return asset_rows_query(**connection, sql, params);
}

Result<SearchResults, std::string> search_tags_run(const Library& library, const std::vector<std::string>& labels) {
  auto rows = search_photos_by_tags(library, labels, kTagSearchLimit);
  if (!rows) return make_unexpected(rows.error().message());
  // Never a cursor: the tag search shows one page.
  auto attached = search_page_attach_files(library, std::move(*rows), std::nullopt);
  if (!attached) return make_unexpected(std::move(attached.error()));
  SearchResults results;
  results.photos = std::move(attached->first);
  results.files = std::move(attached->second);
  return results;
}

}  // namespace quillory
