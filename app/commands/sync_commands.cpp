#include "app/commands/sync_commands.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include "app/commands/library_work.h"
#include "app/state/library_state.h"
#include "core/base/overloaded.h"
#include "core/compute/race.h"
#include "core/compute/task.h"
#include "core/compute/runtime.h"
#include "core/folder_watch/local_watch.h"
#include "core/folder_watch/root_watcher.h"
#include "core/jobs/library_job.h"
#include "core/library/library.h"
#include "core/observability/log.h"
#include "core/oplog/store.h"
#include "core/reconcile/queued_paths.h"
#include "core/reconcile/reconcile_runs.h"
#include "core/sync/runtime/share_poll.h"
#include "core/sync/runtime/sync_decisions.h"
#include "core/sync/runtime/sync_housekeeping.h"

namespace quillory {

namespace {

std::string pull_failed_text(const LibraryError& error) {
  return "other computers' changes could not be applied (" + error.message() + "); the next sync applies them";
}

// The sync status keeps why the last scan did not run through: its error, why it stopped early,
// or how many files it could not index, the first with its reason; a scan that ran through
// clears it, and one the user cancelled leaves it as it was.
void scan_outcome_record(Library& library, const Result<ReconcileReport, LibraryError>& outcome) {
  if (!outcome) {
    library.scan_failure.record(outcome.error().message());
    return;
  }
  const ReconcileReport& report = *outcome;
  if (report.stop_reason == kReconcileCancelledReason) return;
  if (report.stop_reason) {
    library.scan_failure.record(*report.stop_reason);
    return;
  }
  if (report.failed == 0) {
    library.scan_failure.record(std::nullopt);
    return;
  }
  std::string text = std::to_string(report.failed) + (report.failed == 1 ? " file" : " files") +
                     " could not be indexed";
  if (!report.failures.empty()) text += " (" + report.failures.front().path + ": " + report.failures.front().reason + ")";
  library.scan_failure.record(text + "; the next scan tries again");
}

constexpr std::string_view kScansWaitText = "the library folder does not answer, so the scans wait until it does";

}  // namespace


asio::awaitable<CommandOutcome> library_sync_status(CommandCall call) {
  auto library = call_library(call, "libraryState");
  if (!library) co_return make_unexpected(library.error());
  auto job = [open = *library] { return share_status_read(*open); };
  auto read = co_await run_blocking(std::move(job));
  if (!read) co_return make_unexpected(read.error().text());
  if (!*read) co_return make_unexpected(read->error().message());
  co_return share_status_json(**read);
}

asio::awaitable<CommandOutcome> library_sync_scan(CommandCall call) {
  Result<LibraryState*, std::string> state = call.library_state("libraryState");
  if (!state) co_return make_unexpected(state.error());
  std::optional<LibraryJobHold> hold = (*state)->library_job().try_take();
  if (!hold) co_return make_unexpected(std::string(kLibraryJobBusy));
  auto library = current_library_required(**state);
  if (!library) co_return make_unexpected(library.error());
  ReconcileContext context{*library, nullptr, static_cast<std::int32_t>(call.args.signed_integer("importerOffsetMinutes")),
                           reconcile_sink_to(call.args.channel("onEvent")), (*state)->cancel_flag_take(JobKind::Sync)};
  auto report = co_await reconcile_library(std::move(context));
  scan_outcome_record(**library, report);
  if (!report) co_return make_unexpected(report.error().message());
  // The reconcile's report reached the page with its `finished` message; a pull that failed is
  // the answer, so that it is not taken for a sync that succeeded.
  auto pulled = co_await sync_pull_and_ingest(*library);
  if (!pulled) co_return make_unexpected(pull_failed_text(pulled.error()));
  co_return reconcile_report_json(*report);
}

asio::awaitable<CommandOutcome> library_watch(CommandCall call) {
  Result<LibraryState*, std::string> state = call.library_state("libraryState");
  if (!state) co_return make_unexpected(state.error());
  // The generation first: a library installed in between then ends the watch at once, instead
  // of leaving it on the library it replaced.
  const std::uint64_t generation = (*state)->generation();
  auto library = current_library_required(**state);
  if (!library) co_return make_unexpected(library.error());
  const SyncScanArgs args{*state, generation,
                          static_cast<std::int32_t>(call.args.signed_integer("importerOffsetMinutes")),
                          call.args.channel("onEvent")};
  if ((*library)->on_network_volume()) {
    co_await network_sync_run(args, *library);
    co_return Json(nullptr);
  }
  auto still_current = [state = args.state, generation = args.generation] { return state->generation() == generation; };
  ScopesReconcile reconcile = [args](std::optional<std::vector<ChangedPath>> scopes) {
    return folder_sync_job(args, std::move(scopes));
  };
  auto watch = local_watch_run((*library)->root, std::move(still_current), std::move(reconcile));
  library->reset();
  Status<std::string> ended = co_await std::move(watch);
  if (!ended) co_return make_unexpected(ended.error());
  co_return Json(nullptr);
}


namespace {

constexpr auto kJobWait = std::chrono::milliseconds(500);

std::vector<ReconcileFolder> reconcile_folders_of(const std::vector<ChangedPath>& scopes) {
  std::vector<ReconcileFolder> folders;
  for (const auto& [folder, kind] : scopes) folders.push_back(ReconcileFolder{folder, kind == ChangedScope::Tree});
  return folders;
}

}  // namespace


asio::awaitable<Status<std::string>> folder_sync_job(SyncScanArgs args, std::optional<std::vector<ChangedPath>> scopes) {
  std::optional<LibraryJobHold> hold;
  for (;;) {
    if (args.state->generation() != args.generation) co_return Status<std::string>{};
    hold = args.state->library_job().try_take();
    if (hold) break;
    co_await sleep_for(kJobWait);
  }
  auto library = current_library_required(*args.state);
  if (!library) co_return make_unexpected(std::move(library.error()));
  ReconcileContext context{*library, nullptr, args.importer_offset_minutes, reconcile_sink_to(args.on_event),
                           args.state->cancel_flag_take(JobKind::Sync)};
  auto run = scopes ? reconcile_folders(std::move(context), reconcile_folders_of(*scopes))
                    : reconcile_library(std::move(context));
  auto report = co_await std::move(run);
  scan_outcome_record(**library, report);
  if (!report) co_return make_unexpected(report.error().message());
  co_await sync_pull_and_ingest(*library);
  co_return Status<std::string>{};
}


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
  co_await collect_watcher(sync);
  if (!sync.share_usable()) {
    if (!sync.link_lost) log_info(kLogTarget, "the share does not answer: timed reconciles wait until it does");
    sync.link_lost = true;
    sync.library->scan_failure.record(std::string(kScansWaitText));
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
  scan_outcome_record(*sync.library, report);
  if (!report) {
    log_warn(kLogTarget, "a timed reconcile of the share failed", {{"error", report.error().message()}});
  } else {
    co_await sync_pull_and_ingest(sync.library);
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
      Status<std::string> done = co_await folder_sync_job(args, std::nullopt);
      if (!done) log_warn(kLogTarget, "reconcile after a local change failed", {{"error", done.error()}});
      continue;
    }
    next_tick = std::max(next_tick + kTick, std::chrono::steady_clock::now());
    co_await tick(sync);
  }
}


ReconcileEvent reconcile_event_of(const ReconcileProgress& progress) {
  return std::visit(Overloaded{
                        [](const reconcile_events::Scanning&) { return ReconcileEvent{ReconcileEvent::Scanning{}}; },
                        [](const reconcile_events::Started& e) {
                          return ReconcileEvent{ReconcileEvent::Started{e.candidates}};
                        },
                        [](const reconcile_events::Progress& e) {
                          return ReconcileEvent{ReconcileEvent::Progress{e.processed}};
                        },
                        [](const reconcile_events::Finished& e) {
                          return ReconcileEvent{ReconcileEvent::Finished{reconcile_report_json(e.report)}};
                        },
                    },
                    progress);
}

ReconcileSink reconcile_sink_to(std::shared_ptr<shell::Channel> channel) {
  if (!channel) return {};
  auto gone = std::make_shared<std::atomic<bool>>(false);
  return [channel = std::move(channel), gone](const ReconcileProgress& progress) {
    if (gone->load()) return;
    if (!progress_send(*channel, reconcile_event_of(progress))) gone->store(true);
  };
}

}  // namespace quillory
