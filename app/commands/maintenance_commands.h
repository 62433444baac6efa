#pragma once
// Housekeeping commands of the open library: the maintenance pass (on request, or when 7 days
// have passed since the last one), its recorded status, and the daily trash reaper.
#include "app/dispatch/command_call.h"

namespace quillory {

CommandOutcome library_maintenance_status(const CommandCall& call);
asio::awaitable<CommandOutcome> library_maintenance_run(CommandCall call);
asio::awaitable<CommandOutcome> library_maintenance_run_if_due(CommandCall call);
asio::awaitable<CommandOutcome> library_reaper_run_if_due(CommandCall call);

}  // namespace quillory
