/*
 * Works through two queues kept in the database, paths added and paths removed elsewhere, once a
 * probe shows that the library folder answers. The added queue is checked as a whole first; the
 * files found are then settled one at a time, and each path leaves the queue only after its
 * settling returned no error. Removed paths are filtered before that loop but settled after it,
 * and only if the run was not cancelled. The presence checks run as blocking jobs, while the
 * catalogue lookups run directly in the coroutine.
 */
#include "core/reconcile/queued_paths.h"

#include <string>
#include <vector>

#include "core/compute/task.h"
#include "core/library/library_paths.h"
#include "core/library/library_sql.h"
#include "core/observability/log.h"
#include "core/oplog/store.h"
#include "core/reconcile/reconcile_context.h"
#include "core/reconcile/hash_match.h"
#include "core/reconcile/new_file_index.h"
#include "core/reconcile/removed_paths.h"
#include "core/reconcile/stored_path.h"

namespace quillory {
namespace {

// A path that resolves but has no regular file goes into neither list, which is what keeps it
// queued.
struct AddedPathsChecked {
  std::vector<std::string> present;  // a regular file is there, in queue order
  std::vector<std::string> refused;
};

// The connection is local to the call, here and in the helpers below, so none is held across a
// co_await.
Result<std::vector<std::string>, LibraryError> added_paths(const db::Pool& pool) {
  auto connection = library_sql::check(pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  return store_added_paths_list(**connection);
}

Result<std::vector<RemovedPath>, LibraryError> removed_paths(const db::Pool& pool) {
  auto connection = library_sql::check(pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  return store_removed_paths_list(**connection);
}

Status<LibraryError> dequeue_added(const db::Pool& pool, const std::vector<std::string>& paths) {
  auto connection = library_sql::check(pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  return store_added_path_delete(**connection, paths);
}

// The query filters on nothing but the path, so a trashed or missing row counts as catalogued too.
Result<bool, LibraryError> path_catalogued(const db::Pool& pool, const std::string& path) {
  auto connection = library_sql::check(pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto query = library_sql::prepare_bound(**connection, "SELECT 1 FROM assets WHERE original_path = ?1",
                                          {std::string_view(path)});
  if (!query) return make_unexpected(query.error());
  return library_sql::step(*query);
}


asio::awaitable<Result<AddedPathsChecked, LibraryError>> check_added(const Library& library,
                                                                    std::vector<std::string> paths) {
  // The job owns its copies of the root and the paths; it is mutable so that the strings can be
  // moved into the result.
  auto job = [root = library.root, paths = std::move(paths)]() mutable {
    const StoredPathResolver resolver(root);
    AddedPathsChecked checked;
    for (std::string& path : paths) {
      auto file = resolver.resolve(path, true);
      if (!file) {
        checked.refused.push_back(std::move(path));
      } else if (file->regular) {
        checked.present.push_back(std::move(path));
      }
    }
    return checked;
  };
  auto ran = co_await run_blocking(std::move(job));
  if (!ran) co_return make_unexpected(blocking_failed(library.root, ran.error()));
  co_return std::move(*ran);
}

// Whether the content's own row still has a regular file at its path.
asio::awaitable<Result<bool, LibraryError>> owner_file_present(const Library& library, std::string rel) {
  // `rel` is copied into the job, not moved, because the failure branch below still needs it.
  auto job = [root = library.root, rel]() {
    const auto file = StoredPathResolver(root).resolve(rel, false);
    // A refused path counts as no file, just like one where nothing regular lies.
    return file && file->regular;
  };
  auto ran = co_await run_blocking(std::move(job));
  if (!ran) co_return make_unexpected(blocking_failed(library_path_resolve(library.root, rel), ran.error()));
  co_return *ran;
}

// One queued added path whose file is there.
asio::awaitable<Status<LibraryError>> settle_added(const ReconcileContext& context,
                                                   std::shared_ptr<const ImportEnv> env, const std::string& path,
                                                   ReconcileReport& report) {
  const Library& library = *context.library;
  auto known = path_catalogued(library.pool, path);
  if (!known) co_return make_unexpected(known.error());
  // Nothing is read from the file here: a row at this very path settles it, whatever the content.
  if (*known) {
    ++report.unchanged;
    co_return Status<LibraryError>{};
  }
  auto hashed = co_await stored_file_hash(StoredPathResolver(library.root), path, true);
  if (!hashed) {
    // A refusal's text stands alone, other failures get the prefix. Either way the status is a
    // success, so the caller takes the path off the queue and carries on.
    report.count_failure(path, (hashed.error().refusal ? "" : "hash failed: ") + hashed.error().text);
    co_return Status<LibraryError>{};
  }
  auto owner = reconcile_find_by_hash(library.pool, hashed->hash);
  if (!owner) co_return make_unexpected(owner.error());
  if (*owner) {
    auto present = co_await owner_file_present(library, (*owner)->original_path);
    if (!present) co_return make_unexpected(present.error());
    // The call requires a set to fill, but nothing later in this pass reads it.
    ClaimedRows claimed;
    co_return reconcile_apply_hash_match(library, **owner, *present, path, hashed->file, claimed, report);
  }
  co_return co_await reconcile_index_new_file(reconcile_import_candidate(*hashed, path), path,
                                              context.library, std::move(env), report);
}

// Posting to its own executor lets other waiting work run between two files. A path that is
// already catalogued settles without suspending, so a long queue of those would otherwise hold the
// thread.
asio::awaitable<void> yield_to_runtime() {
  co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
}


}  // namespace

asio::awaitable<Result<ReconcileReport, LibraryError>> reconcile_queued_paths(ReconcileContext context) {
  Library& library = *context.library;
  const bool answers = co_await share_link_probe(library);
  // This has to come first: behind a silent folder files could look absent, and the rows of
  // removed paths could be settled as gone.
  if (!answers) co_return make_unexpected(LibraryError::share_unreachable(library.root));
  auto queued = added_paths(library.pool);
  if (!queued) co_return make_unexpected(queued.error());
  auto added = co_await check_added(library, std::move(*queued));
  if (!added) co_return make_unexpected(added.error());
  if (!added->refused.empty()) {
    log_warn("quillory::oplog", "op log: refused paths another device named",
             {{"count", std::to_string(added->refused.size())}});
    if (auto gone = dequeue_added(library.pool, added->refused); !gone) co_return make_unexpected(gone.error());
  }
  auto queued_removed = removed_paths(library.pool);
  if (!queued_removed) co_return make_unexpected(queued_removed.error());
  auto removed = co_await removed_paths_filter_absent(library, std::move(*queued_removed));
  if (!removed) co_return make_unexpected(removed.error());
  if (auto refused = removed_paths_refuse(library, removed->refused); !refused) co_return make_unexpected(refused.error());

  ReconcileReport report;
  // Refused paths have left the added queue by now, so a run that found only those still returns
  // an empty report.
  if (added->present.empty() && removed->absent.empty()) co_return report;
  context.send(reconcile_events::Scanning{});
  // The total covers both queues: with 3 files present and 2 absent it is 5, while the loop below
  // reports progress from 1 to 3.
  context.send(reconcile_events::Started{added->present.size() + removed->absent.size()});
  // Built once and shared, so that a default decoder list is not made again for each file.
  const std::shared_ptr<const ImportEnv> env = context.import_env();
  for (std::size_t i = 0; i < added->present.size(); ++i) {
    // Checked between files only; a file already begun is finished and dequeued.
    if (context.cancel_requested()) {
      report.cancelled = true;
      report.stop_reason = std::string(kReconcileCancelledReason);
      break;
    }
    const std::string& path = added->present[i];
    auto settled = co_await settle_added(context, env, path, report);
    if (!settled) {
      co_return make_unexpected(settled.error());
    }
    // Dequeuing comes last: if the run ends before it, the path is still queued, and a file
    // indexed meanwhile is then found by its path and counted as unchanged.
    if (auto gone = dequeue_added(library.pool, {path}); !gone) co_return make_unexpected(gone.error());
    context.send(reconcile_events::Progress{i + 1});
    co_await yield_to_runtime();
  }
  if (!report.cancelled) {
    auto settled = co_await removed_paths_settle(library, removed->absent, report);
    if (!settled) co_return make_unexpected(settled.error());
  }
  library.counters.remote_ops_applied.fetch_add(report.removed_rows + report.marked_missing);
  // Sent for a cancelled run as well, but not for one that ends in an error.
  context.send(reconcile_events::Finished{report});
  co_return report;
}

}  // namespace quillory
