#pragma once
// system_open_url: a web address handed to the user's default browser.
#include "app/dispatch/command_call.h"

namespace quillory {

asio::awaitable<CommandOutcome> system_open_url(CommandCall call);

}  // namespace quillory
