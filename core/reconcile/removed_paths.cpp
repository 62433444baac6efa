#include "core/reconcile/removed_paths.h"

#include <algorithm>

#include "core/base/uuid.h"
#include "core/compute/task.h"
#include "core/library/library_sql.h"
#include "core/observability/log.h"
#include "core/oplog/oplog.h"
#include "core/assets/asset_purge.h"
#include "core/reconcile/reconcile_rows.h"
#include "core/reconcile/reconcile_context.h"
#include "core/reconcile/stored_path.h"

namespace quillory {
namespace {

struct RowAtPath {
  std::string id;
  std::vector<std::uint8_t> hash;
  std::int64_t imported_at = 0;
  std::optional<std::int64_t> deleted_at;
  std::optional<std::int64_t> missing_since;
};

Result<std::optional<RowAtPath>, LibraryError> first_row_at(const db::Pool& pool, const std::string& path) {
  auto connection = library_sql::check(pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto query = library_sql::prepare_bound(
      **connection,
      "SELECT id, original_hash, imported_at, deleted_at, missing_since FROM assets WHERE original_path = ?1",
      {std::string_view(path)});
  if (!query) return make_unexpected(query.error());
  auto row = library_sql::step(*query);
  if (!row) return make_unexpected(row.error());
  if (!*row) return std::optional<RowAtPath>();
  return std::optional<RowAtPath>(RowAtPath{query->column_text(0), query->column_blob(1), query->column_int64(2),
                                            query->column_optional_int64(3), query->column_optional_int64(4)});
}

Status<LibraryError> dequeue(const db::Pool& pool, const std::string& path) {
  auto connection = library_sql::check(pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  return store_removed_path_delete(**connection, path);
}

// Later than the delete by its clock: a change this computer made after it saw the delete.
bool after(std::int64_t time, std::uint64_t removed_ms) {
  return time > 0 && static_cast<std::uint64_t>(time) > removed_ms;
}

Status<LibraryError> settle_one(const Library& library, const RemovedPath& entry, ReconcileReport& report) {
  auto found = first_row_at(library.pool, entry.path);
  if (!found) return make_unexpected(found.error());
  if (!*found) return {};
  const RowAtPath& row = **found;
  const auto id = Uuid::parse(row.id);
  if (!id || after(row.imported_at, entry.removed_ms)) return {};
  if (row.deleted_at) {
    if (after(*row.deleted_at, entry.removed_ms) || row.hash != entry.asset_hash) return {};
    auto removed = in_write_transaction(library.pool, [&](db::Transaction& transaction) -> Result<bool, LibraryError> {
      if (auto gone = asset_rows_delete(transaction.connection(), *id); !gone) return make_unexpected(gone.error());
      return true;
    });
    if (!removed) return make_unexpected(removed.error());
    ++report.removed_rows;
    return {};
  }
  if (row.missing_since) return {};
  auto marked = asset_mark_missing(library.pool, {row.id}, std::max<std::int64_t>(library.clock->now(), 0));
  if (!marked) return make_unexpected(marked.error());
  if (*marked) ++report.marked_missing;
  return {};
}

}  // namespace

asio::awaitable<Result<RemovedPathsChecked, LibraryError>> removed_paths_filter_absent(const Library& library,
                                                                                      std::vector<RemovedPath> entries) {
  auto job = [root = library.root, entries = std::move(entries)]() mutable {
    const StoredPathResolver resolver(root);
    RemovedPathsChecked checked;
    for (RemovedPath& entry : entries) {
      auto file = resolver.resolve(entry.path, true);
      if (!file) {
        checked.refused.push_back(std::move(entry));
      } else if (file->presence == Presence::Absent) {
        checked.absent.push_back(std::move(entry));
      }
    }
    return checked;
  };
  auto ran = co_await run_blocking(std::move(job));
  if (!ran) {
    co_return make_unexpected(blocking_failed(library.root, ran.error()));
  }
  co_return std::move(*ran);
}

asio::awaitable<Result<bool, LibraryError>> removed_paths_settle(const Library& library,
                                                                 const std::vector<RemovedPath>& absent,
                                                                 ReconcileReport& report) {
  const bool answers = co_await share_link_probe(library);
  if (!answers) co_return false;
  for (const RemovedPath& entry : absent) {
    if (auto settled = settle_one(library, entry, report); !settled) co_return make_unexpected(settled.error());
    if (auto gone = dequeue(library.pool, entry.path); !gone) co_return make_unexpected(gone.error());
  }
  co_return true;
}

Status<LibraryError> removed_paths_refuse(const Library& library, const std::vector<RemovedPath>& refused) {
  for (const RemovedPath& entry : refused) {
    log_warn("quillory::oplog", "op log: refused a removed path another device named");
    if (auto gone = dequeue(library.pool, entry.path); !gone) return gone;
  }
  return {};
}

}  // namespace quillory
