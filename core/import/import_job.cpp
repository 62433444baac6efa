#include "core/import/import_job.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "core/albums/import_albums.h"
#include "core/compute/async_semaphore.h"
#include "core/compute/compute_pools.h"
#include "core/base/path_text.h"
#include "core/compute/task.h"
#include "core/import/import_plan.h"
#include "core/import/placement.h"
#include "core/library/library_paths.h"
#include "platform/system_info.h"

namespace quillory {
namespace {

using Outcome = std::pair<std::size_t, ImportEvent>;

constexpr std::size_t kNoGroup = std::numeric_limits<std::size_t>::max();

std::int64_t wall_clock_ms() {
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return std::max<std::int64_t>(0, now.count());
}

using GoneFlag = std::shared_ptr<std::atomic<bool>>;

// One file: its start, the pipeline, its outcome. The permit goes back only after the outcome
// was handed on, so that no more files than permits have messages outstanding. A file that found
// the library folder gone raises `gone`, which ends the run.
asio::awaitable<Outcome> import_one(ImportJob job, ImportJobItem item, std::shared_ptr<AsyncSemaphore> permits,
                                    SemaphorePermit permit, GoneFlag gone) {
  const SemaphorePermit held = std::move(permit);
  static_cast<void>(permits);  // kept alive for the permit
  const std::string source = path_text(item.candidate.source_path);
  (*job.sink)(ImportEvent(import_events::FileStarted{source}));
  auto ran = co_await import_pipeline_run(std::move(item.candidate), job.library, job.env);
  if (!ran && ran.error().kind == LibraryErrorKind::FolderGone) gone->store(true);
  ImportEvent outcome = ran ? std::move(*ran) : ImportEvent(import_events::FileFailed{source, ran.error().message()});
  (*job.sink)(outcome);
  co_return Outcome{item.group_index, std::move(outcome)};
}

// The plan and, in the same blocking job, the sweep of what earlier interrupted copies left in
// its destination folders.
ImportPlan plan_and_sweep(const std::filesystem::path& root, const std::vector<std::filesystem::path>& paths,
                          std::int64_t started_ms, const std::atomic<bool>& cancel) {
  ImportPlan plan = import_plan_build(root, paths, started_ms, cancel);
  for (const PlanGroup& group : plan) remove_stale_import_temporaries(library_path_resolve(root, group.dest_folder));
  return plan;
}

// The job's environment with the library folder held from now on (the one it has already, if
// any); FolderGone when the library's path leads to no library.
Result<ImportJob, LibraryError> holding_library_folder(ImportJob job) {
  if (job.env->library_folder) return job;
  auto folder = LibraryFolder::open(job.library->root);
  if (!folder) return make_unexpected(LibraryError::folder_gone(job.library->root));
  auto env = std::make_shared<ImportEnv>(*job.env);
  env->library_folder = std::move(*folder);
  job.env = std::move(env);
  return job;
}

}  // namespace

std::size_t import_permits() {
  const auto pools = compute_pools_read();
  const std::size_t threads = pools.background()->thread_count() + pools.import_pool()->thread_count();
  return std::max<std::size_t>(2, 2 * threads);
}


asio::awaitable<Result<ImportStats, LibraryError>> import_items_run(
    ImportJob unheld, std::vector<ImportJobItem> items, std::vector<std::optional<std::string>> album_names) {
  auto held_job = holding_library_folder(std::move(unheld));
  if (!held_job) co_return make_unexpected(held_job.error());
  ImportJob job = std::move(*held_job);
  // The cancel reaches the pictures already being decoded.
  auto cancellable = std::make_shared<ImportEnv>(*job.env);
  cancellable->cancel = job.cancel;
  job.env = std::move(cancellable);
  ImportStats stats;
  stats.total_files = items.size();
  (*job.sink)(ImportEvent(import_events::Started{stats.total_files}));

  // Shared with the tasks, which may outlive this frame when the job itself is cancelled.
  const auto permits = std::make_shared<AsyncSemaphore>(import_permits());
  const auto gone = std::make_shared<std::atomic<bool>>(false);
  std::vector<std::pair<std::string, Task<Outcome>>> running;
  running.reserve(items.size());
  for (ImportJobItem& item : items) {
    SemaphorePermit permit = co_await permits->acquire();
    if (job.cancel->load() || gone->load()) break;
    std::string source = path_text(item.candidate.source_path);
    running.emplace_back(std::move(source), spawn(import_one(job, std::move(item), permits, std::move(permit), gone)));
  }

  std::vector<Outcome> outcomes;
  outcomes.reserve(running.size());
  for (auto& [source, task] : running) {
    TaskResult<Outcome> joined = co_await task.join();
    if (joined) {
      outcomes.push_back(std::move(*joined));
    } else {
      // Its start was reported and nothing more; it belongs to no group.
      outcomes.emplace_back(kNoGroup, ImportEvent(import_events::FileFailed{source, joined.error().text()}));
    }
    import_stats_count(stats, outcomes.back().second);
  }
  stats.cancelled = job.cancel->load();

  import_file_into_album(*job.library, album_names, [&](std::size_t group) {
    std::vector<Uuid> ids;
    for (const std::string& id : import_group_asset_ids(outcomes, group)) {
      if (auto parsed = Uuid::parse(id)) ids.push_back(*parsed);
    }
    return ids;
  });
  // Many threads each freed their share of pictures; the arenas give it back now, not never.
  platform::release_free_memory();
  (*job.sink)(ImportEvent(import_events::Finished{stats}));
  if (gone->load()) co_return make_unexpected(LibraryError::folder_gone(job.library->root));
  co_return stats;
}

asio::awaitable<Result<ImportStats, LibraryError>> import_paths_run(ImportJob unheld,
                                                                    std::vector<std::filesystem::path> paths) {
  const bool answered = co_await share_link_probe(*unheld.library);
  if (!answered) co_return make_unexpected(LibraryError::share_unreachable(unheld.library->root));
  // Held from the moment the folder answered: the files go where the import started.
  auto held_job = holding_library_folder(std::move(unheld));
  if (!held_job) co_return make_unexpected(held_job.error());
  ImportJob job = std::move(*held_job);
  (*job.sink)(ImportEvent(import_events::Scanning{}));

  auto build = [root = job.library->root, paths = std::move(paths), started = wall_clock_ms(), cancel = job.cancel] {
    return plan_and_sweep(root, paths, started, *cancel);
  };
  TaskResult<ImportPlan> planned = co_await run_blocking(std::move(build));
  if (!planned) {
    co_return make_unexpected(LibraryError::io(
        job.library->root, IoError::with_message(std::errc::io_error, planned.error().text())));
  }
  if (job.cancel->load()) {
    ImportStats stats;
    stats.cancelled = true;
    (*job.sink)(ImportEvent(import_events::Finished{stats}));
    co_return stats;
  }

  std::vector<ImportJobItem> items;
  for (ImportItem& planned_item : plan_items_flatten(*planned)) {
    ImportJobItem item;
    item.candidate.capture_hint_ms = planned_item.folder_date_ms;
    if (placed_already(job.library->root, planned_item.source, planned_item.dest_path)) {
      item.candidate.placement = placements::InPlace{};
    } else {
      item.candidate.placement = placements::Copy{std::move(planned_item.dest_path)};
    }
    item.candidate.source_path = std::move(planned_item.source);
    item.group_index = planned_item.group_index;
    items.push_back(std::move(item));
  }
  co_return co_await import_items_run(std::move(job), std::move(items), plan_album_names(*planned));
}


}  // namespace quillory
