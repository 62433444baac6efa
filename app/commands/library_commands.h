#pragma once
// Opening, creating and showing libraries for the interface: library_status (the start-up
// open), library_create, library_open_at and library_root_open.
#include "app/dispatch/command_call.h"

namespace quillory {

asio::awaitable<CommandOutcome> library_status(CommandCall call);
asio::awaitable<CommandOutcome> library_create(CommandCall call);
asio::awaitable<CommandOutcome> library_open_at(CommandCall call);
asio::awaitable<CommandOutcome> library_root_open(CommandCall call);

}  // namespace quillory
