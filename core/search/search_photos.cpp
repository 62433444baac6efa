#include "core/search/search_photos.h"

#include <string>

#include "core/library/library.h"
#include "core/query/page_cursor.h"
#include "core/query/row_query.h"
#include "core/search/search_text.h"

namespace quillory {
namespace {

const std::string kRanked = std::string("SELECT ") + std::string(kAssetRowColumns) +
                            ", bm25(assets_fts) AS rank FROM assets_fts "
                            "JOIN assets_fts_map m ON m.fts_rowid = assets_fts.rowid "
                            "JOIN assets a ON a.id = m.asset_id "
                            "WHERE assets_fts MATCH ?1 AND a.deleted_at IS NULL ORDER BY rank ASC, a.id ASC LIMIT ?2";

}  // namespace

Result<SearchPhotos, LibraryError> search_photos(const Library& library, std::string_view query, std::int64_t limit) {
  SearchPhotos found;
  // An empty expression is a syntax error to the full-text engine; it matches nothing.
  const std::string expression = fts_match_expression(search_trim(query));
  if (expression.empty()) return found;
  auto connection = library.pool.acquire();
  if (!connection) return make_unexpected(LibraryError(connection.error()));
  const library_sql::SqlParam params[] = {std::string_view(expression), limit};
  auto rows = asset_rows_query(**connection, kRanked, params);
  if (!rows) return make_unexpected(rows.error());
  found.rows = std::move(*rows);
  if (!found.rows.empty() && static_cast<std::int64_t>(found.rows.size()) == limit) {
    found.next_cursor = page_cursor_format(found.rows.back().capture_time, found.rows.back().id);
  }
  return found;
}

}  // namespace quillory
