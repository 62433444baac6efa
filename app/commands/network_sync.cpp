#include "app/commands/network_sync.h"

#include <chrono>
#include <optional>

#include "app/commands/reconcile_progress.h"
#include "core/compute/race.h"
#include "core/compute/runtime.h"
#include "core/folder_watch/root_watcher.h"
#include "core/library/library.h"
#include "core/observability/log.h"
#include "core/oplog/store.h"
#include "core/reconcile/queued_paths.h"
#include "core/reconcile/reconcile_runs.h"
#include "core/sync/runtime/sync_decisions.h"
#include "core/sync/runtime/sync_pull.h"

namespace quillory {

namespace {

constexpr std::string_view kLogTarget = "quillory::app::network_sync";
constexpr auto kTick = std::chrono::seconds(1);

using WatcherStart = Task<TaskResult<Result<WatchHandle, std::string>>>;

struct NetworkSync {
  SyncScanArgs args;
  std::shared_ptr<Library> library;
  std::int64_t last_whole = 0;
  std::int64_t last_pass = 0;
  bool whole_forced = false;
  bool link_lost = false;
  std::optional<WatcherStart> starting;
  std::optional<ChannelReceiver<WatchBatch>> running;

  bool share_usable() const {
    const LinkState link = share_link_state(*library);
    return link == LinkState::Online || link == LinkState::Draining;
  }
  void watcher_restart() {
    running.reset();
    starting.emplace(root_watcher_spawn(library->root));
  }
};

// Whether other computers' paths wait in either queue; a failed read counts as none.
bool named_paths_waiting(const Library& library) {
  auto connection = library.pool.acquire();
  if (!connection) {
    log_warn(kLogTarget, "reading the queue of named paths failed", {{"error", LibraryError(connection.error()).message()}});
    return false;
  }
  auto added = store_added_paths_list(**connection);
  if (added && !added->empty()) return true;
  auto removed = added ? store_removed_paths_list(**connection) : Result<std::vector<RemovedPath>, LibraryError>(
                                                                      make_unexpected(added.error()));
  if (!removed) {
    log_warn(kLogTarget, "reading the queue of named paths failed", {{"error", removed.error().message()}});
    return false;
  }
  return !removed->empty();
}

QUILLORY_ASIO_FRAMES_BEGIN

// Temporaries stay out of the co_await expressions: GCC 12 destroys some of them twice.
asio::awaitable<void> collect_watcher(NetworkSync& sync) {
  if (!sync.starting || !sync.starting->is_finished()) co_return;
  WatcherStart started = std::move(*sync.starting);
  sync.starting.reset();
  auto outcome = co_await started.join();
  if (!outcome) {
    log_warn(kLogTarget, "the root watcher could not start", {{"error", outcome.error().text()}});
  } else if (!*outcome) {
    log_warn(kLogTarget, "the root watcher could not start", {{"error", outcome->error().text()}});
  } else if (!**outcome) {
    log_warn(kLogTarget, "the root watcher could not start", {{"error", (*outcome)->error()}});
  } else {
    sync.running.emplace(watch_pump_spawn(std::move(***outcome)));
  }
}

asio::awaitable<void> tick(NetworkSync& sync) {
  auto collect = collect_watcher(sync);
  co_await std::move(collect);
  if (!sync.share_usable()) {
    if (!sync.link_lost) log_info(kLogTarget, "the share does not answer: timed reconciles wait until it does");
    sync.link_lost = true;
  } else if (sync.link_lost) {
    log_info(kLogTarget, "the share answers again: a whole reconcile follows on a new watcher");
    sync.link_lost = false;
    sync.whole_forced = true;
    sync.watcher_restart();
  }
  const std::int64_t now = sync.library->clock->now();
  auto read = [library = sync.library] { return named_paths_waiting(*library); };
  auto waiting = co_await run_blocking(std::move(read));
  const NetworkPass pass = network_pass_choose(
      {sync.share_usable(), sync.whole_forced, waiting && *waiting, now, sync.last_whole, sync.last_pass});
  if (pass == NetworkPass::None) co_return;
  std::optional<LibraryJobHold> hold = sync.args.state->library_job().try_take();
  if (!hold) co_return;  // another library job runs: chosen again on a later tick
  ReconcileContext context{sync.library, nullptr, sync.args.importer_offset_minutes,
                           reconcile_sink_to(sync.args.on_event), sync.args.state->cancel_flag_take(JobKind::Sync)};
  auto run = pass == NetworkPass::Whole ? reconcile_library(std::move(context)) : reconcile_queued_paths(std::move(context));
  auto report = co_await std::move(run);
  if (!report) {
    log_warn(kLogTarget, "a timed reconcile of the share failed", {{"error", report.error().message()}});
  } else {
    auto pull = sync_pull_and_ingest(sync.library);
    co_await std::move(pull);
  }
  hold.reset();
  if (pass == NetworkPass::Whole) {
    sync.last_whole = now;
    sync.whole_forced = false;
  }
  sync.last_pass = now;
}

}  // namespace

asio::awaitable<void> network_sync_run(SyncScanArgs args, std::shared_ptr<Library> library) {
  NetworkSync sync{args, library, 0, 0, false, false, std::nullopt, std::nullopt};
  sync.last_whole = sync.last_pass = library->clock->now();
  if (sync.share_usable()) sync.watcher_restart();
  auto next_tick = std::chrono::steady_clock::now();
  for (;;) {
    if (args.state->generation() != args.generation) co_return;
    bool batch = false;
    if (sync.running) {
      auto which = co_await race(sleep_until(next_tick), sync.running->ready());
      batch = which.index() == 1;
    } else {
      co_await sleep_until(next_tick);
    }
    if (batch) {
      if (sync.running->closed()) {
        sync.running.reset();
        continue;
      }
      while (sync.running->try_receive()) {
      }
      auto job = folder_sync_job(args, std::nullopt);
      Status<std::string> done = co_await std::move(job);
      if (!done) log_warn(kLogTarget, "reconcile after a local change failed", {{"error", done.error()}});
      continue;
    }
    next_tick = std::max(next_tick + kTick, std::chrono::steady_clock::now());
    auto step = tick(sync);
    co_await std::move(step);
  }
}

QUILLORY_ASIO_FRAMES_END

}  // namespace quillory
