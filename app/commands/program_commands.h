#pragma once
// The program's own commands, apart from any library: opening a web address, the update check,
// the crash-reporting agreement, the remembered theme, the performance mode and the servers'
// addresses.
#include <array>
#include <string_view>

#include "app/dispatch/command_call.h"
#include "core/compute/compute_profile.h"

namespace quillory {

// system_open_url: a web address handed to the user's default browser.
asio::awaitable<CommandOutcome> system_open_url(CommandCall call);

// update_check: whether the update service offers a newer release than this one.
asio::awaitable<CommandOutcome> update_check(CommandCall call);

// The crash-reporting agreement: crash_reporting_get, crash_reporting_set (which starts an
// upload pass when switched on) and crash_reporting_dismiss_prompt. All run on the main thread.
CommandOutcome crash_reporting_get(const CommandCall& call);
CommandOutcome crash_reporting_set(const CommandCall& call);
CommandOutcome crash_reporting_dismiss_prompt(const CommandCall& call);

// The remembered window theme, for the splash window: app_theme_get answers from memory,
// app_theme_remember stores the page's choice in config.json.
CommandOutcome app_theme_get(const CommandCall& call);
CommandOutcome app_theme_remember(const CommandCall& call);

// The settings screen's performance mode: performance_get reports the saved mode with what
// `auto` chooses on this machine; performance_set saves, applies and announces a new mode
// ("performance-changed" to every main page). Both run on the main thread.
// {"mode","auto_profile","logical_cores","total_memory_bytes"} for the saved mode.
Json performance_info_json(PerformanceMode saved_mode);

CommandOutcome performance_get(const CommandCall& call);
CommandOutcome performance_set(const CommandCall& call);

// The model server the downloads use, for the settings screen: {"address" (the saved one or
// null), "environment" (QUILLORY_MODELS_URL, which wins, or null), "builtin"}. models_server_set
// saves a checked address, or clears it with an empty or missing `address`; an address that is
// refused fails with {"code":"invalid_address","message"}. Both run on the main thread.
CommandOutcome models_server_get(const CommandCall& call);
CommandOutcome models_server_set(const CommandCall& call);

// The update and crash-report services' addresses, by these names.
inline constexpr std::array<std::string_view, 2> kServiceNames = {"updates", "crash"};

// The services' addresses for the settings screen: {"updates": {"address" (the saved one or null),
// "environment" (its variable, which wins, or null)}, "crash": {...}}. service_address_set saves
// the `service`'s checked address, or clears it, as models_server_set does. Both run on the main
// thread. With neither set, nothing is asked of that service.
CommandOutcome service_addresses_get(const CommandCall& call);
CommandOutcome service_address_set(const CommandCall& call);

}  // namespace quillory
