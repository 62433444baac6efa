#pragma once
// The crash-reporting agreement: crash_reporting_get, crash_reporting_set (which starts an
// upload pass when switched on) and crash_reporting_dismiss_prompt. All run on the main thread.
#include "app/dispatch/command_call.h"

namespace quillory {

CommandOutcome crash_reporting_get(const CommandCall& call);
CommandOutcome crash_reporting_set(const CommandCall& call);
CommandOutcome crash_reporting_dismiss_prompt(const CommandCall& call);

}  // namespace quillory
