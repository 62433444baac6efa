#pragma once
// The job commands that need no open library: cancelling the jobs of one kind, and the
// interface's activity that background jobs give way to.
#include "app/dispatch/command_call.h"
#include "app/state/job_kind.h"
#include "core/base/json_io.h"
#include "core/jobs/background_activity.h"

namespace quillory {

class LibraryState;

// {"paused": bool, "resumes_in_ms": whole milliseconds until the quiet window closes, or null}
Json activity_status_json(const YieldStatus& status);

// Records the report, then answers the state it leads to.
Json background_activity_report(BackgroundActivity& activity, bool busy);
Json background_yield_status(const BackgroundActivity& activity);
// Raises the cancel flag of every running job of that kind; answers null.
Json job_cancel(LibraryState& state, JobKind kind);

CommandOutcome background_activity_report(const CommandCall& call);
CommandOutcome background_yield_status(const CommandCall& call);
CommandOutcome job_cancel(const CommandCall& call);

}  // namespace quillory
