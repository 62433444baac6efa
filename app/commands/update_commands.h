#pragma once
// update_check: whether the update service offers a newer release than this one.
#include "app/dispatch/command_call.h"

namespace quillory {

asio::awaitable<CommandOutcome> update_check(CommandCall call);

}  // namespace quillory
