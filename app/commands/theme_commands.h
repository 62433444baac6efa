#pragma once
// The remembered window theme, for the splash window: app_theme_get answers from memory,
// app_theme_remember stores the page's choice in config.json.
#include "app/dispatch/command_call.h"

namespace quillory {

CommandOutcome app_theme_get(const CommandCall& call);
CommandOutcome app_theme_remember(const CommandCall& call);

}  // namespace quillory
