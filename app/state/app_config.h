#pragma once
// The user's own choices on this computer, kept in config.json in the per-user folder: the
// library to open at start-up, the crash-reporting answer, the theme and the performance mode.
#include <filesystem>
#include <optional>
#include <string>

#include "app/state/theme_mode.h"
#include "core/base/io_error.h"
#include "core/base/result.h"
#include "core/compute/compute_profile.h"

namespace quillory {

struct AppConfig {
  std::optional<std::filesystem::path> library_root;
  bool crash_reporting_opt_in = false;
  bool crash_reporting_prompted = false;
  ThemeMode theme_mode = ThemeMode::System;
  PerformanceMode performance_mode = PerformanceMode::Auto;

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
