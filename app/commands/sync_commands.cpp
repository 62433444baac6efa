#include "app/commands/sync_commands.h"

#include <memory>

#include "app/commands/library_work.h"
#include "app/commands/network_sync.h"
#include "app/commands/reconcile_progress.h"
#include "app/commands/sync_scan.h"
#include "app/state/library_state.h"
#include "core/folder_watch/local_watch.h"
#include "core/jobs/library_job.h"
#include "core/reconcile/reconcile_runs.h"
#include "core/sync/runtime/sync_housekeeping.h"
#include "core/compute/task.h"
#include "core/library/library.h"
#include "core/sync/runtime/share_poll.h"

namespace quillory {

QUILLORY_ASIO_FRAMES_BEGIN

asio::awaitable<CommandOutcome> library_sync_status(CommandCall call) {
  auto library = call_library(call, "libraryState");
  if (!library) co_return make_unexpected(library.error());
  // Temporaries stay out of the co_await expression: GCC 12 destroys some of them twice.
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
  auto run = reconcile_library(std::move(context));
  auto report = co_await std::move(run);
  if (!report) co_return make_unexpected(report.error().message());
  auto pull = sync_pull_and_ingest(*library);
  co_await std::move(pull);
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
    auto watch = network_sync_run(args, *library);
    co_await std::move(watch);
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

QUILLORY_ASIO_FRAMES_END

}  // namespace quillory
