#include "app/commands/crash_reporting_commands.h"

#include "app/services/crash_upload.h"
#include "app/state/app_config_save.h"
#include "app/state/library_state.h"
#include "core/observability/crash_reports.h"

namespace quillory {

namespace {

Json status_json(bool opt_in, bool prompted) {
  Json json = Json::object();
  json["opt_in"] = opt_in;
  json["prompted"] = prompted;
  return json;
}

// Stores the choice as asked; when the file cannot be written, the previous pair goes back
// (a second failure is ignored).
Status<std::string> crash_reporting_persist(LibraryState& state, bool opt_in) {
  const AppConfig previous = state.app_config_get();
  if (Status<IoError> saved = app_config_save(state, opt_in, true); !saved) {
    (void)app_config_save(state, previous.crash_reporting_opt_in, previous.crash_reporting_prompted);
    return make_unexpected("failed to persist the crash-reporting preference: " + saved.error().text());
  }
  return {};
}

}  // namespace

CommandOutcome crash_reporting_get(const CommandCall& call) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) return make_unexpected(state.error());
  const AppConfig config = (*state)->app_config_get();
  return status_json(config.crash_reporting_opt_in, config.crash_reporting_prompted);
}

CommandOutcome crash_reporting_set(const CommandCall& call) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) return make_unexpected(state.error());
  const bool enabled = call.args.boolean("enabled");
  if (Status<std::string> stored = crash_reporting_persist(**state, enabled); !stored) {
    return make_unexpected(stored.error());
  }
  crash_reporting_flag.store(enabled);
  crash_upload_pass_spawn(call.states.library);
  return status_json(enabled, true);
}

CommandOutcome crash_reporting_dismiss_prompt(const CommandCall& call) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) return make_unexpected(state.error());
  const bool opt_in = (*state)->app_config_get().crash_reporting_opt_in;
  if (Status<std::string> stored = crash_reporting_persist(**state, opt_in); !stored) {
    return make_unexpected(stored.error());
  }
  return status_json(opt_in, true);
}

}  // namespace quillory
