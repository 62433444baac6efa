#include "core/search/search_photos.h"

#include <algorithm>
#include <map>
#include <string>

#include "core/library/library.h"
#include "core/library/library_sql.h"
#include "core/query/column_read.h"
#include "core/query/page_cursor.h"
#include "core/query/query_error.h"
#include "core/query/row_query.h"
#include "core/search/search_text.h"

namespace quillory {
namespace {

const std::string kRanked = std::string("SELECT ") + std::string(kAssetRowColumns) +
                            ", bm25(assets_fts) AS rank FROM assets_fts "
                            "JOIN assets_fts_map m ON m.fts_rowid = assets_fts.rowid "
                            "JOIN assets a ON a.id = m.asset_id "
                            "WHERE assets_fts MATCH ?1 AND a.deleted_at IS NULL ORDER BY rank ASC, a.id ASC LIMIT ?2";

// The index's own best candidates with their asset ids; the rank is the same bm25 the full
// statement orders by.
constexpr std::string_view kCandidates =
    "SELECT c.rank, m.asset_id FROM (SELECT rowid, rank FROM assets_fts WHERE assets_fts MATCH ?1 "
    "ORDER BY rank LIMIT ?2) c JOIN assets_fts_map m ON m.fts_rowid = c.rowid";

// Asset rows are fetched for this many ordered candidates at a time.
constexpr std::size_t kFetchChunk = 64;

struct Candidate {
  double rank;
  std::string id;  // as stored, which is how the full statement orders equal ranks
};

struct Candidates {
  std::vector<Candidate> ranked;  // by rank, then id
  std::size_t listed = 0;         // rows the index listed, before the join to the map
};

Result<Candidates, LibraryError> candidates(db::Connection& connection, const std::string& expression,
                                            std::int64_t length) {
  auto statement = prepare_bound(connection, kCandidates, {std::string_view(expression), length});
  if (!statement) return make_unexpected(statement.error());
  Candidates found;
  for (;;) {
    auto more = library_sql::step(*statement);
    if (!more) return make_unexpected(more.error());
    if (!*more) break;
    found.ranked.push_back(Candidate{statement->column_double(0), statement->column_text(1)});
  }
  found.listed = found.ranked.size();
  std::sort(found.ranked.begin(), found.ranked.end(), [](const Candidate& a, const Candidate& b) {
    return a.rank != b.rank ? a.rank < b.rank : a.id < b.id;
  });
  return found;
}

// The live rows among the given ids, by id.
Result<std::map<std::string, AssetRow>, LibraryError> live_rows(db::Connection& connection,
                                                                std::span<const Candidate> chunk) {
  std::string sql = "SELECT " + std::string(kAssetRowColumns) + " FROM assets a WHERE a.deleted_at IS NULL AND a.id IN (";
  std::vector<library_sql::SqlParam> params;
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    sql += (i == 0 ? "?" : ",?") + std::to_string(i + 1);
    params.emplace_back(std::string_view(chunk[i].id));
  }
  sql += ")";
  auto rows = asset_rows_query(connection, sql, params);
  if (!rows) return make_unexpected(rows.error());
  std::map<std::string, AssetRow> by_id;
  for (AssetRow& row : *rows) by_id.emplace(row.id.to_string(), std::move(row));
  return by_id;
}

// The first `limit` live rows when the candidates decide them; none when a longer list is needed.
Result<std::optional<std::vector<AssetRow>>, LibraryError> from_candidates(db::Connection& connection,
                                                                          const std::string& expression,
                                                                          std::int64_t limit, std::int64_t length) {
  auto found = candidates(connection, expression, length);
  if (!found) return make_unexpected(found.error());
  // With a full list, matches outside it rank no better than its last one, so only candidates
  // ranked strictly better are certain of their place; a shorter list holds every match.
  const bool complete = static_cast<std::int64_t>(found->listed) < length;
  std::size_t certain = found->ranked.size();
  if (!complete) {
    const double last = found->ranked.empty() ? 0 : found->ranked.back().rank;
    while (certain > 0 && found->ranked[certain - 1].rank >= last) --certain;
  }
  std::vector<AssetRow> rows;
  const std::span<const Candidate> decided(found->ranked.data(), certain);
  for (std::size_t at = 0; at < decided.size() && static_cast<std::int64_t>(rows.size()) < limit; at += kFetchChunk) {
    const auto chunk = decided.subspan(at, std::min(kFetchChunk, decided.size() - at));
    auto live = live_rows(connection, chunk);
    if (!live) return make_unexpected(live.error());
    for (const Candidate& candidate : chunk) {
      auto row = live->find(candidate.id);
      if (row == live->end()) continue;
      rows.push_back(std::move(row->second));
      if (static_cast<std::int64_t>(rows.size()) == limit) break;
    }
  }
  if (complete || static_cast<std::int64_t>(rows.size()) == limit) return std::optional(std::move(rows));
  return std::optional<std::vector<AssetRow>>();
}

}  // namespace

Result<SearchPhotos, LibraryError> search_photos(const Library& library, std::string_view query, std::int64_t limit) {
  return search_photos_with_steps(library, query, limit, kSearchCandidateSteps);
}

Result<SearchPhotos, LibraryError> search_photos_with_steps(const Library& library, std::string_view query,
                                                            std::int64_t limit,
                                                            std::span<const std::int64_t> candidate_steps) {
  SearchPhotos found;
  // An empty expression is a syntax error to the full-text engine; it matches nothing.
  const std::string expression = fts_match_expression(search_trim(query));
  if (expression.empty() || limit <= 0) return found;
  auto connection = library.pool.acquire();
  if (!connection) return make_unexpected(LibraryError(connection.error()));
  std::optional<std::vector<AssetRow>> rows;
  for (const std::int64_t length : candidate_steps) {
    auto decided = from_candidates(**connection, expression, limit, std::max(length, limit));
    if (!decided) return make_unexpected(decided.error());
    rows = std::move(*decided);
    if (rows) break;
  }
  if (!rows) {
    const library_sql::SqlParam params[] = {std::string_view(expression), limit};
    auto all = asset_rows_query(**connection, kRanked, params);
    if (!all) return make_unexpected(all.error());
    rows = std::move(*all);
  }
  found.rows = std::move(*rows);
  if (static_cast<std::int64_t>(found.rows.size()) == limit) {
    found.next_cursor = page_cursor_format(found.rows.back().capture_time, found.rows.back().id);
  }
  return found;
}

}  // namespace quillory
