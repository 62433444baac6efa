#pragma once
// The replicated library settings: reading one from the open library's cache, changing one.
#include "app/dispatch/command_call.h"

namespace quillory {

// The value held for `key`, or null when it has none.
CommandOutcome library_settings_get(const CommandCall& call);
// Stores `value` under `key` (null removes it), journaled for the other computers.
asio::awaitable<CommandOutcome> library_settings_set(CommandCall call);

}  // namespace quillory
