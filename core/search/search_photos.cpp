#include "core/search/search_photos.h"

#include <algorithm>
#include <map>
#include <span>
#include <string>
#include <unordered_set>

#include "core/compute/compute_pools.h"
#include "core/db/transaction.h"
#include "core/library/library.h"
#include "core/library/library_sql.h"
#include "core/assets/page_cursor.h"
#include "core/assets/asset_row.h"
#include "core/assets/snapshot_workers.h"
#include "core/search/fts_doc_lengths.h"
#include "core/search/fts_rank.h"
#include "core/search/search_text.h"

namespace quillory {
namespace {

// The index's assets in id order, for a rank that many matches share.
constexpr std::string_view kMapById = "SELECT asset_id, fts_rowid FROM assets_fts_map ORDER BY asset_id";

// The matches are listed on up to this many connections at once.
constexpr unsigned kMostScanners = 6;

// Ids are bound this many at a time.
constexpr std::size_t kChunk = 256;

Result<std::int64_t, LibraryError> indexed_assets_estimate(db::Connection& connection) {
  auto statement = prepare_bound(connection, "SELECT COALESCE(MAX(rowid), 0) FROM assets_fts_map", {});
  if (!statement) return make_unexpected(statement.error());
  auto row = library_sql::step(*statement);
  if (!row) return make_unexpected(row.error());
  return statement->column_int64(0);
}

// "?1,?2,...,?n".
std::string placeholders(std::size_t n) {
  std::string out;
  for (std::size_t i = 1; i <= n; ++i) out += (i == 1 ? "?" : ",?") + std::to_string(i);
  return out;
}

// The live rows among the given ids, by id text.
Result<std::map<std::string, AssetRow>, LibraryError> live_rows(db::Connection& connection,
                                                                std::span<const std::string> ids) {
  std::map<std::string, AssetRow> by_id;
  for (std::size_t at = 0; at < ids.size(); at += kChunk) {
    const auto chunk = ids.subspan(at, std::min(kChunk, ids.size() - at));
    const std::vector<library_sql::SqlParam> params(chunk.begin(), chunk.end());
    auto rows = asset_rows_query(connection,
                                 "SELECT " + std::string(kAssetRowColumns) +
                                     " FROM assets a WHERE a.deleted_at IS NULL AND a.id IN (" +
                                     placeholders(chunk.size()) + ")",
                                 params);
    if (!rows) return make_unexpected(rows.error());
    for (AssetRow& row : *rows) by_id.emplace(row.id.to_string(), std::move(row));
  }
  return by_id;
}

// Appends, in id order, up to `wanted` live rows among those of `ids` (already in id order).
Status<LibraryError> append_live(db::Connection& connection, std::span<const std::string> ids, std::size_t wanted,
                                 std::vector<AssetRow>& rows) {
  auto live = live_rows(connection, ids);
  if (!live) return make_unexpected(live.error());
  for (const std::string& id : ids) {
    if (wanted == 0) break;
    auto row = live->find(id);
    if (row == live->end()) continue;
    rows.push_back(std::move(row->second));
    --wanted;
  }
  return {};
}

// The first `wanted` live assets of one rank, by id: each match looked up.
Status<LibraryError> rank_by_lookup(db::Connection& connection, std::span<const std::int64_t> rowids,
                                    std::size_t wanted, std::vector<AssetRow>& rows) {
  std::vector<std::string> ids;
  for (std::size_t at = 0; at < rowids.size(); at += kChunk) {
    const auto chunk = rowids.subspan(at, std::min(kChunk, rowids.size() - at));
    auto statement = library_sql::prepare(
        connection, "SELECT asset_id FROM assets_fts_map WHERE fts_rowid IN (" + placeholders(chunk.size()) + ")");
    if (!statement) return make_unexpected(statement.error());
    const std::vector<library_sql::SqlParam> params(chunk.begin(), chunk.end());
    if (auto bound = library_sql::bind(*statement, params); !bound) return bound;
    for (;;) {
      auto more = library_sql::step(*statement);
      if (!more) return make_unexpected(more.error());
      if (!*more) break;
      ids.push_back(statement->column_text(0));
    }
  }
  std::sort(ids.begin(), ids.end());
  return append_live(connection, ids, wanted, rows);
}

// The same, walking the index's assets in id order until enough of them hold this rank.
Status<LibraryError> rank_by_walk(db::Connection& connection, std::span<const std::int64_t> rowids, std::size_t wanted,
                                  std::vector<AssetRow>& rows) {
  const std::unordered_set<std::int64_t> members(rowids.begin(), rowids.end());
  auto statement = prepare_bound(connection, kMapById, {});
  if (!statement) return make_unexpected(statement.error());
  std::vector<std::string> found;
  std::size_t left = members.size();
  for (;;) {
    auto more = library_sql::step(*statement);
    if (!more) return make_unexpected(more.error());
    if (*more && members.count(statement->column_int64(1)) != 0) {
      found.push_back(statement->column_text(0));
      --left;
    }
    // Trashed assets take no place, so each batch asks for the rows still missing.
    const bool batch_full = found.size() >= std::max<std::size_t>(wanted, 16);
    if (batch_full || !*more || left == 0) {
      const std::size_t before = rows.size();
      if (auto appended = append_live(connection, found, wanted, rows); !appended) return appended;
      wanted -= rows.size() - before;
      found.clear();
      if (wanted == 0 || !*more || left == 0) return {};
    }
  }
}

// The matches by rank, from the kept entry sizes where the ranks can be reproduced from them,
// otherwise from the index's own bm25. The listing is shared with connections that see the
// caller's snapshot of the index.
Result<std::vector<FtsRankGroup>, LibraryError> rank_groups(const Library& library, db::Connection& connection,
                                                           const std::string& expression) {
  auto mark = fts_index_mark(connection);
  if (!mark) return make_unexpected(mark.error());
  // As many as the profile gives the work a user waits for, not the machine's every thread.
  const std::size_t beside = std::min(kMostScanners, std::max(1u, compute_budget().foreground_threads)) - 1;
  std::vector<db::PooledConnection> extra = snapshot_connections(library.pool, beside, *mark, fts_index_mark);
  std::vector<db::Connection*> scanners{&connection};
  for (db::PooledConnection& taken : extra) scanners.push_back(&*taken);
  std::optional<std::vector<FtsRankGroup>> groups;
  auto ranked = with_fts_doc_lengths(scanners, catalog_db_path(library), [&](const FtsDocLengths& lengths) {
    auto found = fts_rank_groups(scanners, expression, lengths);
    if (!found) return Status<LibraryError>(make_unexpected(found.error()));
    groups = std::move(*found);
    return Status<LibraryError>();
  });
  // Read-only snapshots: ending them changes nothing.
  for (db::PooledConnection& taken : extra) (void)taken->execute("ROLLBACK");
  if (!ranked) return make_unexpected(ranked.error());
  if (groups) return std::move(*groups);
  return fts_engine_rank_groups(connection, expression);
}

}  // namespace

Result<SearchPhotos, LibraryError> search_photos(const Library& library, std::string_view query, std::int64_t limit) {
  SearchPhotos found;
  // An empty expression is a syntax error to the full-text engine; it matches nothing.
  const std::string expression = fts_match_expression(search_trim(query));
  if (expression.empty() || limit <= 0) return found;
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  // One snapshot for the ranks, the kept sizes they are computed from and the rows they pick.
  auto snapshot = library_sql::check(db::Transaction::begin(**connection, db::TransactionKind::Deferred));
  if (!snapshot) return make_unexpected(snapshot.error());
  auto groups = rank_groups(library, **connection, expression);
  if (!groups) return make_unexpected(groups.error());
  std::optional<std::int64_t> indexed;
  const auto wanted = static_cast<std::size_t>(limit);
  // Rank by rank, the live matches join the answer in id order.
  for (const FtsRankGroup& group : *groups) {
    if (found.rows.size() == wanted) break;
    const std::size_t need = wanted - found.rows.size();
    if (!indexed) {
      auto estimate = indexed_assets_estimate(**connection);
      if (!estimate) return make_unexpected(estimate.error());
      indexed = *estimate;
    }
    const std::size_t tied = group.rowids.size();
    // A walk meets about need * indexed / tied assets before it has enough; lookups cost one per match.
    const bool walk =
        static_cast<double>(need) * static_cast<double>(*indexed) < static_cast<double>(tied) * static_cast<double>(tied);
    auto picked = walk ? rank_by_walk(**connection, group.rowids, need, found.rows)
                       : rank_by_lookup(**connection, group.rowids, need, found.rows);
    if (!picked) return make_unexpected(picked.error());
  }
  if (auto ended = library_sql::check(snapshot->commit()); !ended) return make_unexpected(ended.error());
  if (static_cast<std::int64_t>(found.rows.size()) == limit) {
    found.next_cursor = page_cursor_format(found.rows.back().capture_time, found.rows.back().id);
  }
  return found;
}

}  // namespace quillory
