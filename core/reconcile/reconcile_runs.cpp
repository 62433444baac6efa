/*
 * Runs a reconcile over the whole library or over a list of folders. Both probe the folder,
 * announce the scan, then gather catalogue rows and disk files side by side and pass them to the
 * comparison, which fills the report. The whole-library run also takes a snapshot of the paths
 * queued by other computers before the walk and settles them afterwards, unless the run was
 * cancelled. An error at any step returns at once, without the finishing message.
 */
#include "core/reconcile/reconcile_runs.h"

#include <chrono>
#include <string>
#include <utility>

#include "core/compute/task.h"
#include "core/library/library_paths.h"
#include "core/library/library_sql.h"
#include "core/library/share_temporaries.h"
#include "core/observability/log.h"
#include "core/oplog/store.h"
#include "core/reconcile/reconcile_context.h"
#include "core/reconcile/reconcile_entries.h"
#include "core/reconcile/reconcile_rows.h"
#include "core/reconcile/removed_paths.h"

namespace quillory {
namespace {

// The paths other computers named, as they stood before the walk. Settling works from this copy
// and does not read the queues again.
struct Queues {
  std::vector<std::string> added;
  std::vector<RemovedPath> removed;
};

// Both lists come from one connection, and failing to read either fails the whole snapshot.
Result<Queues, LibraryError> queues_read(const db::Pool& pool) {
  auto connection = library_sql::check(pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto added = store_added_paths_list(**connection);
  if (!added) return make_unexpected(added.error());
  auto removed = store_removed_paths_list(**connection);
  if (!removed) return make_unexpected(removed.error());
  return Queues{std::move(*added), std::move(*removed)};
}

using RowsJob = std::function<Result<std::vector<AssetFileRow>, LibraryError>()>;
using ListingJob = std::function<DiskListing()>;

// This computer's own temporary files older than the safe age go as the walk passes them: a
// copy, a staging file or a half-written file that a failing share or a killed program left.
ShareTemporarySweep listing_sweep(const Library& library) {
  const auto now = std::chrono::system_clock::time_point(std::chrono::milliseconds(library.clock->now()));
  return share_temporary_sweep_at(share_temporaries_computer(), now);
}


// The rows and the listing are read at the same time, each on a blocking thread.
asio::awaitable<Result<ReconcileReport, LibraryError>> rows_against_disk(
    const ReconcileContext& context, RowsJob rows_job, ListingJob listing_job,
    std::optional<std::vector<ReconcileFolder>> folders) {
  const Library& library = *context.library;
  // Spawning starts the walk before the rows are awaited, so the wait is about the longer of the
  // two rather than their sum.
  Task<TaskResult<DiskListing>> listing_task = spawn(run_blocking(std::move(listing_job)));
  auto rows = co_await run_blocking(std::move(rows_job));
  // The walk is joined before either result is checked, so even a failed row query returns only
  // after the walk has ended.
  auto listing = co_await listing_task.join();
  // Each result has two layers. For the rows, the outer one is the blocking job failing and the
  // inner one the query's own error; for the listing, the outer comes from the joined task and the
  // inner from the blocking job.
  if (!rows) co_return make_unexpected(blocking_failed(library.root, rows.error()));
  if (!*rows) co_return make_unexpected(rows->error());
  if (!listing) co_return make_unexpected(blocking_failed(library.root, listing.error()));
  if (!*listing) co_return make_unexpected(blocking_failed(library.root, listing->error()));
  co_return co_await reconcile_entries(context, std::move(**rows), std::move(**listing), std::move(folders));
}

// Every queued removal the tree walk has now seen leaves its queue once the folder answered:
// those whose file is gone are settled first, the others the walk has just reconciled.
asio::awaitable<Status<LibraryError>> settle_queues(const Library& library, const Queues& queues,
                                                    ReconcileReport& report) {
  {
    // The inner block ends this connection's life before the awaits below, so it is not held while
    // the coroutine is suspended.
    auto connection = library_sql::check(library.pool.acquire());
    if (!connection) co_return make_unexpected(connection.error());
    if (auto gone = store_added_path_delete(**connection, queues.added); !gone) co_return gone;
  }
  auto checked = co_await removed_paths_filter_absent(library, queues.removed);
  if (!checked) co_return make_unexpected(checked.error());
  for (std::size_t i = 0; i < checked->refused.size(); ++i) {
    log_warn("quillory::oplog", "op log: refused a removed path another device named");
  }
  auto answered = co_await removed_paths_settle(library, checked->absent, report);
  if (!answered) co_return make_unexpected(answered.error());
  // No answer is not an error here: the removals stay queued for another run, and this one still
  // ends with its report.
  if (!*answered) co_return Status<LibraryError>{};
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) co_return make_unexpected(connection.error());
  // The loop covers the whole snapshot, not just the absent paths, so refused paths and those
  // whose file still exists leave the queue too.
  for (const RemovedPath& entry : queues.removed) {
    if (auto gone = store_removed_path_delete(**connection, entry.path); !gone) co_return gone;
  }
  co_return Status<LibraryError>{};
}


}  // namespace

asio::awaitable<Result<ReconcileReport, LibraryError>> reconcile_library(ReconcileContext context) {
  Library& library = *context.library;
  const bool answers = co_await share_link_probe(library);
  if (!answers) co_return make_unexpected(LibraryError::share_unreachable(library.root));
  context.send(reconcile_events::Scanning{});
  // Must come before the walk: a path first queued while the walk is running is not in this
  // snapshot, so settling leaves it queued instead of dropping a path the walk may have passed too
  // early.
  auto queues = queues_read(library.pool);
  if (!queues) co_return make_unexpected(queues.error());
  RowsJob rows_job = [library = context.library] { return reconcile_rows_all(library->pool); };
  // The root is copied into the job because it runs on another thread, and the sweep is built once
  // so that one time applies to the whole walk.
  ListingJob listing_job = [root = library.root, sweep = listing_sweep(library)] { return reconcile_list_tree(root, sweep); };
  auto report = co_await rows_against_disk(context, std::move(rows_job), std::move(listing_job), std::nullopt);
  if (!report) co_return make_unexpected(report.error());
  // A cancelled run may not have handled every file, so both queues are left untouched.
  if (!report->cancelled) {
    auto settled = co_await settle_queues(library, *queues, *report);
    if (!settled) {
      co_return make_unexpected(settled.error());
    }
    // Read only after settling, which takes the report by reference and can still change it.
    library.counters.remote_ops_applied.fetch_add(report->removed_rows);
  }
  context.send(reconcile_events::Finished{*report});
  co_return std::move(*report);
}

asio::awaitable<Result<ReconcileReport, LibraryError>> reconcile_folders(ReconcileContext context,
                                                                         std::vector<ReconcileFolder> folders) {
  Library& library = *context.library;
  const bool answers = co_await share_link_probe(library);
  if (!answers) co_return make_unexpected(LibraryError::share_unreachable(library.root));
  context.send(reconcile_events::Scanning{});
  // Filtering comes before the two jobs copy the list, so rows, files and scope agree. An empty
  // path means the root and is kept. If nothing remains, no rows are read.
  std::erase_if(folders, [](const ReconcileFolder& folder) {
    return !folder.path.empty() && !relative_path_is_safe(folder.path);
  });
  RowsJob rows_job = [library = context.library, folders] { return reconcile_rows_in_folders(library->pool, folders); };
  ListingJob listing_job = [root = library.root, folders, sweep = listing_sweep(library)] {
    return reconcile_list_folders(root, folders, sweep);
  };
  // Passing the list, even an empty one, marks this as a folder run; the whole-library run passes
  // no list.
  auto report = co_await rows_against_disk(context, std::move(rows_job), std::move(listing_job), folders);
  if (!report) co_return make_unexpected(report.error());
  context.send(reconcile_events::Finished{*report});
  co_return std::move(*report);
}

}  // namespace quillory
