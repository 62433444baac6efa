#pragma once
// Tagging the library's pending assets, on request of the page.
#include "app/dispatch/command_call.h"

namespace quillory {

asio::awaitable<CommandOutcome> tags_scan_run(CommandCall call);

}  // namespace quillory
