#pragma once
// The sync commands of the open library: its sync status, the whole-library sync scan and the
// folder watch.
#include "app/dispatch/command_call.h"

namespace quillory {

asio::awaitable<CommandOutcome> library_sync_status(CommandCall call);

}  // namespace quillory
