/*
 * Reads catalogue rows for a reconcile and writes back what the run learned about their files.
 * Both readers share one column list and one decoding loop, and stop at the first row that does
 * not decode, returning its error instead of a partial list. The two writers hand their items to a
 * shared batching helper, which opens one write transaction per group. A failure in a later group
 * therefore leaves the earlier groups written.
 */
#include "core/reconcile/reconcile_rows.h"

#include <algorithm>
#include <span>
#include <unordered_set>

#include "core/library/library_sql.h"
#include "core/oplog/oplog.h"

namespace quillory {
namespace {

// The decoder reads these columns by position, so their order must match the indexes 0 to 6 used
// there.
constexpr std::string_view kColumns =
    "SELECT id, original_path, original_hash, size_bytes, file_mtime_ms, missing_since, deleted_at FROM assets";

bool column_is(const db::Statement& query, int column, db::ColumnType type, bool nullable) {
  const db::ColumnType actual = query.column_type(column);
  return actual == type || (nullable && actual == db::ColumnType::Null);
}

Result<AssetFileRow, LibraryError> row_decode(const db::Statement& query) {
  using db::ColumnType;
  // Only the id and the path must be present; the hash, size and both times may be NULL and then
  // become empty optionals. Column 6 needs no type check because only whether it is NULL matters.
  const bool typed = column_is(query, 0, ColumnType::Text, false) && column_is(query, 1, ColumnType::Text, false) &&
                     column_is(query, 2, ColumnType::Blob, true) && column_is(query, 3, ColumnType::Integer, true) &&
                     column_is(query, 4, ColumnType::Integer, true) && column_is(query, 5, ColumnType::Integer, true);
  if (!typed) return make_unexpected(LibraryError::database("an asset row of the reconcile has a column of the wrong type"));
  AssetFileRow row;
  row.id = query.column_text(0);
  row.original_path = query.column_text(1);
  row.original_hash = ContentHash::from_bytes(query.column_blob(2));
  row.size_bytes = query.column_optional_int64(3);
  row.file_mtime_ms = query.column_optional_int64(4);
  row.missing_since = query.column_optional_int64(5);
  row.trashed = !query.column_is_null(6);
  return row;
}

// Appends to `rows` until the statement has no more, so the folder reader can call it once per
// folder on one list. `seen` is null when the query cannot return a row twice.
Status<LibraryError> read_rows(db::Statement& query, std::vector<AssetFileRow>& rows,
                               std::unordered_set<std::string>* seen) {
  for (;;) {
    auto more = library_sql::step(query);
    if (!more) return make_unexpected(more.error());
    if (!*more) return {};
    auto row = row_decode(query);
    if (!row) return make_unexpected(row.error());
    // With folders "a" (recursive) and "a/b", the row "a/b/c.jpg" matches both queries; the second
    // insert fails and the row is skipped, keeping its first place in the list.
    if (seen != nullptr && !seen->insert(row->id).second) continue;
    rows.push_back(std::move(*row));
  }
}

}  // namespace

Result<std::vector<AssetFileRow>, LibraryError> reconcile_rows_all(const db::Pool& pool) {
  auto connection = library_sql::check(pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto query = library_sql::prepare(**connection, kColumns);
  if (!query) return make_unexpected(query.error());
  std::vector<AssetFileRow> rows;
  if (auto read = read_rows(*query, rows, nullptr); !read) return make_unexpected(read.error());
  return rows;
}

Result<std::vector<AssetFileRow>, LibraryError> reconcile_rows_in_folders(const db::Pool& pool,
                                                                          const std::vector<ReconcileFolder>& folders) {
  auto connection = library_sql::check(pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  // The second condition looks for a slash after the prefix. For prefix "a/", the path "a/x.jpg"
  // leaves "x.jpg" and matches either way, while "a/b/x.jpg" leaves "b/x.jpg" and matches only
  // when ?2 is 1.
  auto query = library_sql::prepare(**connection, std::string(kColumns) +
                                                      " WHERE substr(original_path, 1, length(?1)) = ?1"
                                                      " AND (?2 OR instr(substr(original_path, length(?1) + 1), '/') = 0)");
  if (!query) return make_unexpected(query.error());
  std::vector<AssetFileRow> rows;
  std::unordered_set<std::string> seen;
  for (const ReconcileFolder& folder : folders) {
    // The trailing slash keeps folder "2024" from also matching "2024-old/x.jpg". The root has an
    // empty path and needs an empty prefix, which matches every stored path.
    const std::string prefix = folder.path.empty() ? std::string() : folder.path + "/";
    // One prepared statement serves all folders; it must be reset after the previous run before
    // new values can be bound.
    query->reset();
    const library_sql::SqlParam params[] = {std::string_view(prefix), std::int64_t{folder.recursive ? 1 : 0}};
    if (auto bound = library_sql::bind(*query, params); !bound) return make_unexpected(bound.error());
    if (auto read = read_rows(*query, rows, &seen); !read) return make_unexpected(read.error());
  }
  return rows;
}

namespace {

constexpr std::size_t kRowsPerTransaction = 500;

// Runs `write(connection, item)` for every item, kRowsPerTransaction items per write transaction.
template <class T, class Write>
Status<LibraryError> in_batches(const db::Pool& pool, const std::vector<T>& items, Write&& write) {
  // 1200 items become groups of 500, 500 and 200; an empty list opens no transaction at all.
  for (std::size_t start = 0; start < items.size(); start += kRowsPerTransaction) {
    const std::span<const T> batch(items.data() + start, std::min(kRowsPerTransaction, items.size() - start));
    auto done = in_write_transaction(pool, [&](db::Transaction& transaction) -> Status<LibraryError> {
      for (const T& item : batch) {
        // The first failed item ends its group, and the check after the transaction then ends the
        // whole loop, so no later group is tried.
        if (auto written = write(transaction.connection(), item); !written) return written;
      }
      return {};
    });
    if (!done) return done;
  }
  return {};
}

}  // namespace

Status<LibraryError> asset_file_facts_write(const db::Pool& pool, const std::vector<AssetFileFacts>& rows,
                                            bool clear_missing) {
  // Both statements number their parameters alike, so one argument list fits either.
  const std::string_view sql =
      clear_missing ? "UPDATE assets SET missing_since = NULL, file_mtime_ms = ?1, size_bytes = COALESCE(?2, size_bytes) "
                      "WHERE id = ?3"
                    : "UPDATE assets SET file_mtime_ms = ?1, size_bytes = COALESCE(?2, size_bytes) WHERE id = ?3";
  return in_batches(pool, rows, [&](db::Connection& connection, const AssetFileFacts& row) {
    library_sql::SqlParam mtime = std::monostate{};
    library_sql::SqlParam size = std::monostate{};
    // Both values start as NULL, and a file that is not regular leaves them so. The time column is
    // then overwritten with NULL, while COALESCE keeps the stored size.
    if (row.file.regular && row.file.mtime_ms) mtime = *row.file.mtime_ms;
    if (row.file.regular && row.file.size) size = static_cast<std::int64_t>(*row.file.size);
    return library_sql::run(connection, sql, {mtime, size, std::string_view(row.id)});
  });
}

Result<std::uint64_t, LibraryError> asset_mark_missing(const db::Pool& pool, const std::vector<std::string>& ids,
                                                       std::int64_t now_ms) {
  std::uint64_t marked = 0;
  auto done = in_batches(pool, ids, [&](db::Connection& connection, const std::string& id) -> Status<LibraryError> {
    auto updated = library_sql::run(connection,
                                    "UPDATE assets SET missing_since = ?1 WHERE id = ?2 AND missing_since IS NULL",
                                    {now_ms, std::string_view(id)});
    if (!updated) return updated;
    // The WHERE clause skips rows already missing, so such a row, an unknown id or a repeated id
    // adds 0 here, and the total counts only real changes.
    marked += static_cast<std::uint64_t>(connection.changes());
    return {};
  });
  if (!done) return make_unexpected(done.error());
  return marked;
}

}  // namespace quillory
