#pragma once
// The sync commands of the open library: its sync status, the whole-library sync scan, the
// folder watch of a network share, and the reconcile's progress messages.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dispatch/command_call.h"
#include "app/dispatch/progress_messages.h"
#include "app/shell/invoked_call.h"
#include "app/state/library_state.h"
#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/import/path_probes.h"
#include "core/reconcile/reconcile_report.h"

namespace quillory {

// The sync commands of the open library: its sync status, the whole-library sync scan and the
// folder watch.
asio::awaitable<CommandOutcome> library_sync_status(CommandCall call);
// The whole-library reconcile, then a pull; the reconcile's report.
asio::awaitable<CommandOutcome> library_sync_scan(CommandCall call);
// Keeps the catalogue in step with the folder until another library is installed (null) or the
// watch fails (its error text).
asio::awaitable<CommandOutcome> library_watch(CommandCall call);

// The sync scans: a reconcile of the whole library or of some of its folders as the one library
// job, followed by a pull of other computers' operations.
struct SyncScanArgs {
  LibraryState* state = nullptr;
  std::uint64_t generation = 0;  // of the library the caller started for
  std::int32_t importer_offset_minutes = 0;
  std::shared_ptr<shell::Channel> on_event;
};

// Waits in 500 ms steps for the library job flag; does nothing once another library has been
// installed since the caller started. Scopes none: the whole library. The reconcile's error text.
asio::awaitable<Status<std::string>> folder_sync_job(SyncScanArgs args, std::optional<std::vector<ChangedPath>> scopes);

// The folder watch of a library on a network share: once a second it follows the share's
// link, settles the paths other computers named (at most every 5 s), reconciles the whole share
// every 10 minutes and at once when the share comes back, and reacts to local changes with a
// whole-library reconcile; each pass is followed by a pull.
// Runs until another library is installed; never fails (each failure is logged).
asio::awaitable<void> network_sync_run(SyncScanArgs args, std::shared_ptr<Library> library);

// A reconcile run's messages written to the page's progress channel as they come. Once the page
// is gone the rest are dropped; the run goes on.
ReconcileEvent reconcile_event_of(const ReconcileProgress& progress);

// An empty channel gives a sink that drops everything.
ReconcileSink reconcile_sink_to(std::shared_ptr<shell::Channel> channel);

}  // namespace quillory
