#include "app/commands/performance_commands.h"

#include "app/shell/shell_events.h"
#include "app/state/app_config_save.h"
#include "app/state/library_state.h"
#include "core/compute/compute_pools.h"
#include "core/decode/rawlink_loader.h"
#include "core/compute/compute_profile.h"
#include "core/observability/log.h"

namespace quillory {

namespace {

constexpr std::string_view kTarget = "quillory::performance";

}  // namespace

Json performance_info_json(PerformanceMode saved_mode) {
  const ComputePools& pools = compute_pools();
  const ComputeProfile automatic =
      compute_profile_for(PerformanceMode::Auto, pools.logical_cores(), pools.total_memory_bytes()).profile;
  Json json = Json::object();
  json["mode"] = performance_mode_text(saved_mode);
  json["auto_profile"] = compute_profile_text(automatic);
  json["logical_cores"] = static_cast<std::uint64_t>(pools.logical_cores());
  json["total_memory_bytes"] = pools.total_memory_bytes();
  return json;
}

CommandOutcome performance_get(const CommandCall& call) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) return make_unexpected(state.error());
  return performance_info_json((*state)->app_config_get().performance_mode);
}

CommandOutcome performance_set(const CommandCall& call) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) return make_unexpected(state.error());
  const Result<PerformanceMode, std::string> mode =
      call.args.member<PerformanceMode>("mode", kPerformanceModeNames);
  if (!mode) return make_unexpected(mode.error());
  if (Status<IoError> saved = app_config_save(**state, *mode); !saved) {
    return make_unexpected("failed to save the performance mode: " + saved.error().text());
  }
  performance_mode_apply(*mode);
  Json info = performance_info_json(*mode);
  if (!shell::shell_event_emit("performance-changed", info)) {
    log_warn(kTarget, "could not announce the performance mode", {{"error", "no window registry to carry the event"}});
  }
  return info;
}

}  // namespace quillory
