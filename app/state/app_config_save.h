#pragma once
// The four ways the configuration is changed and saved: the theme, the library to open at
// start-up, the crash-reporting answer and the performance mode. Each changes the value in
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

}  // namespace quillory
