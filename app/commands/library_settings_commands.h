#pragma once
// Reading one replicated library setting from the open library's cache.
#include "app/dispatch/command_call.h"

namespace quillory {

// The value held for `key`, or null when it has none.
CommandOutcome library_settings_get(const CommandCall& call);

}  // namespace quillory
