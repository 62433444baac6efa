/*
 * Answers the job commands in pairs of overloads. The one that takes a CommandCall finds the state
 * and reads the arguments, then calls the one of the same name that works on the plain objects and
 * builds the JSON. Lookup and argument errors are returned before anything is changed.
 */
#include "app/commands/jobs_commands.h"

#include <algorithm>

#include "app/state/library_state.h"

namespace quillory {
namespace {

// The process's activity, which start-up stores in the state before the shell serves calls.
Result<BackgroundActivity*, std::string> activity_of(const CommandCall& call) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) return make_unexpected(state.error());
  BackgroundActivity* activity = (*state)->background_activity().get();
  if (activity == nullptr) return make_unexpected(std::string("the background activity is not set up"));
  return activity;
}

}  // namespace

// A null resumes_in_ms covers two cases: nothing is paused, or the pause has no known end.
Json activity_status_json(const YieldStatus& status) {
  Json reply = Json::object();
  reply["paused"] = status.paused;
  reply["resumes_in_ms"] = nullptr;
  if (status.paused && status.resumes_in) {
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(*status.resumes_in).count();
    // A window that has just closed can give a negative rest. It is raised to 0 before the cast,
    // since -20 would otherwise become a huge unsigned number. Parts of a millisecond are cut off:
    // 1500.7 ms is answered as 1500.
    reply["resumes_in_ms"] = static_cast<std::uint64_t>(std::max<std::int64_t>(0, millis));
  }
  return reply;
}

// The report has to come before the check, so that the answer already reflects it.
Json background_activity_report(BackgroundActivity& activity, bool busy) {
  background_busy_report(activity, busy);
  return background_yield_status(activity);
}

Json background_yield_status(const BackgroundActivity& activity) {
  return activity_status_json(background_yield_check(activity));
}

Json job_cancel(LibraryState& state, JobKind kind) {
  state.cancel_flag_raise(kind);
  return Json(nullptr);
}

CommandOutcome background_activity_report(const CommandCall& call) {
  Result<BackgroundActivity*, std::string> activity = activity_of(call);
  if (!activity) return make_unexpected(activity.error());
  return background_activity_report(**activity, call.args.boolean("busy"));
}

CommandOutcome background_yield_status(const CommandCall& call) {
  Result<BackgroundActivity*, std::string> activity = activity_of(call);
  if (!activity) return make_unexpected(activity.error());
  return background_yield_status(**activity);
}

CommandOutcome job_cancel(const CommandCall& call) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) return make_unexpected(state.error());
  // The kind arrives as text and is matched against kJobKindNames; a failed match returns here,
  // before a flag is raised.
  const Result<JobKind, std::string> kind = call.args.member<JobKind>("kind", kJobKindNames);
  if (!kind) return make_unexpected(kind.error());
  return job_cancel(**state, *kind);
}

}  // namespace quillory
