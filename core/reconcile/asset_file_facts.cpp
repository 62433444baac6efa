/*
 * Updates asset rows by id after a look at the disk, either storing file facts or marking rows
 * missing. Both writers hand their rows to one batching helper, which opens a write transaction
 * per group and runs the writer's statement for each row. The first error stops the work, and
 * groups finished before it are not undone here.
 */
#include "core/reconcile/asset_file_facts.h"

#include <algorithm>
#include <span>

#include "core/library/library_sql.h"
#include "core/oplog/oplog.h"

namespace quillory {
namespace {

constexpr std::size_t kRowsPerTransaction = 500;

// Runs `write(connection, item)` for every item, kRowsPerTransaction items per write transaction.
template <class T, class Write>
Status<LibraryError> in_batches(const db::Pool& pool, const std::vector<T>& items, Write&& write) {
  // 1200 items make batches of 500, 500 and 200; an empty list opens no transaction.
  for (std::size_t start = 0; start < items.size(); start += kRowsPerTransaction) {
    const std::span<const T> batch(items.data() + start, std::min(kRowsPerTransaction, items.size() - start));
    auto done = in_write_transaction(pool, [&](db::Transaction& transaction) -> Status<LibraryError> {
      for (const T& item : batch) {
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
  const std::string_view sql =
      clear_missing ? "UPDATE assets SET missing_since = NULL, file_mtime_ms = ?1, size_bytes = COALESCE(?2, size_bytes) "
                      "WHERE id = ?3"
                    : "UPDATE assets SET file_mtime_ms = ?1, size_bytes = COALESCE(?2, size_bytes) WHERE id = ?3";
  return in_batches(pool, rows, [&](db::Connection& connection, const AssetFileFacts& row) {
    // Both start as NULL: a NULL time is stored as such, while COALESCE turns a NULL size into the
    // one already in the row.
    library_sql::SqlParam mtime = std::monostate{};
    library_sql::SqlParam size = std::monostate{};
    if (row.file.regular && row.file.mtime_ms) mtime = *row.file.mtime_ms;
    if (row.file.regular && row.file.size) size = static_cast<std::int64_t>(*row.file.size);
    return library_sql::run(connection, sql, {mtime, size, std::string_view(row.id)});
  });
}

Result<std::uint64_t, LibraryError> asset_mark_missing(const db::Pool& pool, const std::vector<std::string>& ids,
                                                       std::int64_t now_ms) {
  std::uint64_t marked = 0;
  auto done = in_batches(pool, ids, [&](db::Connection& connection, const std::string& id) -> Status<LibraryError> {
    // The IS NULL condition keeps the first time a row was found gone, and a repeated id counts
    // only once.
    auto updated = library_sql::run(connection,
                                    "UPDATE assets SET missing_since = ?1 WHERE id = ?2 AND missing_since IS NULL",
                                    {now_ms, std::string_view(id)});
    if (!updated) return updated;
    // Read right after the update, since the next statement on this connection replaces the
    // number.
    marked += static_cast<std::uint64_t>(connection.changes());
    return {};
  });
  // On failure the count is dropped, even if earlier batches marked rows.
  if (!done) return make_unexpected(done.error());
  return marked;
}

}  // namespace quillory
