#pragma once
// The sync commands of the open library: its sync status, the whole-library sync scan and the
// folder watch.
#include "app/dispatch/command_call.h"

namespace quillory {

asio::awaitable<CommandOutcome> library_sync_status(CommandCall call);
// The whole-library reconcile, then a pull; the reconcile's report.
asio::awaitable<CommandOutcome> library_sync_scan(CommandCall call);
// Keeps the catalogue in step with the folder until another library is installed (null) or the
// watch fails (its error text).
asio::awaitable<CommandOutcome> library_watch(CommandCall call);

}  // namespace quillory
