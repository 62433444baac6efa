#pragma once
// The settings screen's performance mode: performance_get reports the saved mode with what
// `auto` chooses on this machine; performance_set saves, applies and announces a new mode
// ("performance-changed" to every main page). Both run on the main thread.
#include "app/dispatch/command_call.h"
#include "core/compute/compute_profile.h"

namespace quillory {

// {"mode","auto_profile","logical_cores","total_memory_bytes"} for the saved mode.
Json performance_info_json(PerformanceMode saved_mode);

CommandOutcome performance_get(const CommandCall& call);
CommandOutcome performance_set(const CommandCall& call);

}  // namespace quillory
