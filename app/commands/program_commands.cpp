#include "app/commands/program_commands.h"

#include <algorithm>

#include "app/services/crash_upload.h"
#include "app/services/opener.h"
#include "app/services/update_check.h"
#include "app/shell/shell_server.h"
#include "app/state/app_config.h"
#include "app/state/app_config_save.h"
#include "app/state/library_state.h"
#include "core/compute/asio.h"
#include "core/compute/compute_pools.h"
#include "core/compute/compute_profile.h"
#include "core/decode/rawlink_loader.h"
#include "core/observability/crash_reports.h"
#include "core/observability/log.h"
#include "mlrt/model_catalogue.h"

namespace quillory {

asio::awaitable<CommandOutcome> system_open_url(CommandCall call) {
  Status<std::string> opened = co_await open_web_url_blocking(call.args.text("url"));
  if (!opened) co_return make_unexpected(std::move(opened.error()));
  co_return Json(nullptr);
}

asio::awaitable<CommandOutcome> update_check(CommandCall call) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) co_return make_unexpected(state.error());
  Result<UpdateInfo, std::string> info = co_await update_check_run((*state)->app_config_get().updates_url);
  if (!info && info.error() == kNoUpdateService) {
    // Coded, so that the page tells it from a check that failed.
    co_return make_unexpected(json_write_compact(Json{{"code", "no_service"}, {"message", info.error()}}));
  }
  if (!info) co_return make_unexpected(std::move(info.error()));
  co_return Json(update_info_json(*info));
}

namespace {

Json status_json(const AppConfig& config, bool opt_in, bool prompted) {
  Json json = Json::object();
  json["opt_in"] = opt_in;
  json["prompted"] = prompted;
  json["service_set"] = crash_service_base(config).has_value();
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
  return status_json(config, config.crash_reporting_opt_in, config.crash_reporting_prompted);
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
  return status_json((*state)->app_config_get(), enabled, true);
}

CommandOutcome crash_reporting_dismiss_prompt(const CommandCall& call) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) return make_unexpected(state.error());
  const bool opt_in = (*state)->app_config_get().crash_reporting_opt_in;
  if (Status<std::string> stored = crash_reporting_persist(**state, opt_in); !stored) {
    return make_unexpected(stored.error());
  }
  return status_json((*state)->app_config_get(), opt_in, true);
}

CommandOutcome app_theme_get(const CommandCall& call) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) return make_unexpected(state.error());
  return Json(theme_mode_text((*state)->app_config_get().theme_mode));
}

CommandOutcome app_theme_remember(const CommandCall& call) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) return make_unexpected(state.error());
  const Result<ThemeMode, std::string> mode = call.args.member<ThemeMode>("mode", kThemeModeNames);
  if (!mode) return make_unexpected(mode.error());
  Status<IoError> saved = app_config_save(**state, *mode);
  if (!saved) {
    return make_unexpected("failed to remember the " + std::string(theme_mode_display_name(*mode)) +
                           " theme for the splash: " + saved.error().text());
  }
  return Json(nullptr);
}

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

namespace {

Json models_server_json(const AppConfig& config) {
  const std::optional<std::string> variable = model_server_from_environment();
  Json json = Json::object();
  json["address"] = config.models_url ? Json(*config.models_url) : Json(nullptr);
  json["environment"] = variable ? Json(*variable) : Json(nullptr);
  json["builtin"] = model_server_builtin();
  return json;
}

}  // namespace

CommandOutcome models_server_get(const CommandCall& call) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) return make_unexpected(state.error());
  return models_server_json((*state)->app_config_get());
}

namespace {

// The call's `address` checked and saved in `field`, or `field` cleared by an empty or missing one.
Status<std::string> address_argument_save(const CommandCall& call, LibraryState& state,
                                          std::optional<std::string> AppConfig::*field, std::string_view server) {
  std::optional<std::string> address;
  if (call.args.given("address") && !call.args.text("address").empty()) {
    Result<std::string, std::string> checked = model_server_address_check(call.args.text("address"));
    if (!checked) return make_unexpected(json_write_compact(Json{{"code", "invalid_address"}, {"message", checked.error()}}));
    address = std::move(*checked);
  }
  if (Status<IoError> saved = app_config_save_address(state, field, std::move(address)); !saved) {
    return make_unexpected("failed to save the " + std::string(server) + "'s address: " + saved.error().text());
  }
  return {};
}

}  // namespace

CommandOutcome models_server_set(const CommandCall& call) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) return make_unexpected(state.error());
  if (Status<std::string> saved = address_argument_save(call, **state, &AppConfig::models_url, "model server"); !saved) {
    return make_unexpected(saved.error());
  }
  return models_server_json((*state)->app_config_get());
}

namespace {

struct ServiceAddress {
  const char* variable;
  std::optional<std::string> AppConfig::*field;
  std::string_view server;
};

// In the order of kServiceNames.
constexpr ServiceAddress kServiceAddresses[] = {
    {"QUILLORY_UPDATES_URL", &AppConfig::updates_url, "update service"},
    {"QUILLORY_CRASH_URL", &AppConfig::crash_url, "crash-report service"},
};

Json service_addresses_json(const AppConfig& config) {
  Json json = Json::object();
  for (std::size_t index = 0; index < kServiceNames.size(); ++index) {
    const ServiceAddress& service = kServiceAddresses[index];
    const std::optional<std::string>& saved = config.*service.field;
    const std::optional<std::string> variable = server_address_from_environment(service.variable);
    json[std::string(kServiceNames[index])] = Json{{"address", saved ? Json(*saved) : Json(nullptr)},
                                                   {"environment", variable ? Json(*variable) : Json(nullptr)}};
  }
  return json;
}

}  // namespace

CommandOutcome service_addresses_get(const CommandCall& call) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) return make_unexpected(state.error());
  return service_addresses_json((*state)->app_config_get());
}

CommandOutcome service_address_set(const CommandCall& call) {
  Result<LibraryState*, std::string> state = call.library_state("state");
  if (!state) return make_unexpected(state.error());
  const std::string& name = call.args.text("service");
  const auto found = std::find(kServiceNames.begin(), kServiceNames.end(), name);
  if (found == kServiceNames.end()) return make_unexpected("there is no service called " + name);
  const ServiceAddress& service = kServiceAddresses[static_cast<std::size_t>(found - kServiceNames.begin())];
  if (Status<std::string> saved = address_argument_save(call, **state, service.field, service.server); !saved) {
    return make_unexpected(saved.error());
  }
  return service_addresses_json((*state)->app_config_get());
}

}  // namespace quillory
