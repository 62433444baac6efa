#include "app/state/app_config_save.h"

namespace quillory {

Status<IoError> app_config_save(LibraryState& state, ThemeMode theme) {
  return state.app_config_update([theme](AppConfig& config) { config.theme_mode = theme; });
}

Status<IoError> app_config_save(LibraryState& state, const std::filesystem::path& library_root) {
  return state.app_config_update([&library_root](AppConfig& config) { config.library_root = library_root; });
}

Status<IoError> app_config_save(LibraryState& state, bool crash_reporting_opt_in,
                                bool crash_reporting_prompted) {
  return state.app_config_update([=](AppConfig& config) {
    config.crash_reporting_opt_in = crash_reporting_opt_in;
    config.crash_reporting_prompted = crash_reporting_prompted;
  });
}

Status<IoError> app_config_save(LibraryState& state, PerformanceMode mode) {
  const PerformanceMode previous = state.app_config_get().performance_mode;
  Status<IoError> saved =
      state.app_config_update([mode](AppConfig& config) { config.performance_mode = mode; });
  if (!saved) {
    // Only in memory: the file still holds what it held before.
    state.app_config_change_in_memory([previous](AppConfig& config) { config.performance_mode = previous; });
  }
  return saved;
}

Status<IoError> app_config_save_address(LibraryState& state, std::optional<std::string> AppConfig::*field,
                                        std::optional<std::string> address) {
  return state.app_config_update([field, &address](AppConfig& config) { config.*field = std::move(address); });
}

}  // namespace quillory
