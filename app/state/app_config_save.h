#pragma once
// The ways the configuration is changed and saved: the theme, the library to open at start-up,
// the crash-reporting answer, the performance mode and the server addresses. Each changes the value in
// the state and writes the file; the value stays changed when the write fails, except the
// performance mode, which is put back.
#include <filesystem>

#include "app/state/library_state.h"
#include "app/state/app_config.h"
#include "core/compute/compute_profile.h"

namespace quillory {

Status<IoError> app_config_save(LibraryState& state, ThemeMode theme);
Status<IoError> app_config_save(LibraryState& state, const std::filesystem::path& library_root);
Status<IoError> app_config_save(LibraryState& state, bool crash_reporting_opt_in,
                                bool crash_reporting_prompted);
Status<IoError> app_config_save(LibraryState& state, PerformanceMode mode);
// A checked server address (model_server_address_check) in one of the configuration's address
// fields, or none to clear it.
Status<IoError> app_config_save_address(LibraryState& state, std::optional<std::string> AppConfig::*field,
                                        std::optional<std::string> address);

}  // namespace quillory
