#pragma once
// The start of the process: folders, panic hook, configuration, shared state, the program's
// server and windows, then the main loop until the program ends.
#include <filesystem>
#include <memory>
#include <string>

#include "app/boot/boot_state.h"
#include "app/state/library_state.h"
#include "core/base/result.h"

namespace quillory {

// Never returns: the process ends with the main loop's exit code, or at once for "--help",
// "--version" and an unknown argument (program_arguments.h).
[[noreturn]] void app_run(int argc, char** argv);

// Once the windows exist, on the main thread: tells the RAW bridge loader where the shell keeps
// the bridge, applies the saved performance mode, starts the upload pass of pending crash reports
// (only when the user opted in) and then the boot watchdog. What fails in here is logged and
// passed over.
void app_setup(const std::shared_ptr<LibraryState>& state, const std::shared_ptr<BootState>& boot);

// The shell's resource folder: the program's own folder, where the files shipped with it lie (the
// interface is built into the program; the RAW bridge comes beside it). The error text when the
// program's own path cannot be read.
Result<std::filesystem::path, std::string> shell_resource_folder();

// Hands resource folder + "rawlink" + the bridge's file name to the RAW bridge loader as the first
// place to try. When the folder is unavailable it logs a warning and sets nothing: the loader
// goes on with its other places.
void rawlink_startup_path_prepare(const Result<std::filesystem::path, std::string>& resource_folder);

}  // namespace quillory
