#pragma once
// The people group of the interface.
#include "app/dispatch/command_call.h"

namespace quillory {

// The face pass: its status, its models, its runs and what waits for it; who appears with whom.
CommandOutcome people_processing_status(const CommandCall& call);
CommandOutcome people_pipeline_info(const CommandCall& call);
asio::awaitable<CommandOutcome> people_scan_run(CommandCall call);
asio::awaitable<CommandOutcome> people_rescan(CommandCall call);
asio::awaitable<CommandOutcome> people_rescan_full(CommandCall call);
asio::awaitable<CommandOutcome> people_pending_count(CommandCall call);
asio::awaitable<CommandOutcome> people_ties(CommandCall call);

}  // namespace quillory
