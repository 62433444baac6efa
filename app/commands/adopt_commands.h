#pragma once
// Adopting a folder as the library, with the import's progress on the page's channel.
#include "app/dispatch/command_call.h"

namespace quillory {

asio::awaitable<CommandOutcome> library_adopt(CommandCall call);

}  // namespace quillory
