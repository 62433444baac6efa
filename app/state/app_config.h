#pragma once
// The user's own choices on this computer, kept in config.json in the per-user folder: the
// library to open at start-up, the crash-reporting answer, the theme, the performance mode and
// the model server the downloads use, and the update and crash-report services.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/io_error.h"
#include "core/base/result.h"
#include "core/compute/compute_profile.h"

namespace quillory {

// The window theme the user chose, remembered for the splash window.
enum class ThemeMode : std::uint8_t { Light, Dark, System };

// The stored and wire names, in member order.
inline constexpr std::array<std::string_view, 3> kThemeModeNames = {"light", "dark", "system"};

inline std::string_view theme_mode_text(ThemeMode mode) {
  return kThemeModeNames[static_cast<std::size_t>(mode)];
}

// "Light", "Dark", "System": the form messages use.
std::string_view theme_mode_display_name(ThemeMode mode);

// Exactly one of the three names.
std::optional<ThemeMode> theme_mode_parse(std::string_view text);

struct AppConfig {
  std::optional<std::filesystem::path> library_root;
  bool crash_reporting_opt_in = false;
  bool crash_reporting_prompted = false;
  ThemeMode theme_mode = ThemeMode::System;
  PerformanceMode performance_mode = PerformanceMode::Auto;
  // A mirror's address in place of the built-in model server (checked by
  // model_server_address_check); none: the built-in one.
  std::optional<std::string> models_url = std::nullopt;
  // The update and crash-report services' addresses (checked as the model server's); none: no
  // such service is set, and nothing is asked of one.
  std::optional<std::string> updates_url = std::nullopt;
  std::optional<std::string> crash_url = std::nullopt;

  bool operator==(const AppConfig&) const = default;
};

// "quillory/config.json" in the per-user folder; none when that folder cannot be resolved.
std::optional<std::filesystem::path> app_config_path();

// Never fails: a missing, unreadable or invalid file gives all defaults.
AppConfig app_config_read(const std::filesystem::path& path);

// The file's text: two-space indented, keys in a fixed order, no line break at the end.
// Fails when library_root is not valid UTF-8.
Result<std::string, IoError> app_config_text(const AppConfig& config);

// Writes through "config.tmp" beside the file, flushed and renamed over it; creates the folder.
Status<IoError> app_config_write(const AppConfig& config, const std::filesystem::path& path);

}  // namespace quillory
