#include "app/commands/sync_scan.h"

#include <chrono>
#include <utility>

#include "app/commands/reconcile_progress.h"
#include "core/compute/runtime.h"
#include "core/library/library.h"
#include "core/reconcile/reconcile_runs.h"
#include "core/sync/runtime/sync_pull.h"

namespace quillory {

namespace {

constexpr auto kJobWait = std::chrono::milliseconds(500);

std::vector<ReconcileFolder> reconcile_folders_of(const std::vector<ChangedPath>& scopes) {
  std::vector<ReconcileFolder> folders;
  for (const auto& [folder, kind] : scopes) folders.push_back(ReconcileFolder{folder, kind == ChangedScope::Tree});
  return folders;
}

}  // namespace

QUILLORY_ASIO_FRAMES_BEGIN

// Temporaries stay out of the co_await expressions: GCC 12 destroys some of them twice.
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
  if (!report) co_return make_unexpected(report.error().message());
  auto pull = sync_pull_and_ingest(*library);
  co_await std::move(pull);
  co_return Status<std::string>{};
}

QUILLORY_ASIO_FRAMES_END

}  // namespace quillory
