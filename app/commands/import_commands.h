#pragma once
// Importing picked files and folders into the current library, with progress on the page's
// channel.
#include "app/dispatch/command_call.h"

namespace quillory {

asio::awaitable<CommandOutcome> import_paths(CommandCall call);

}  // namespace quillory
