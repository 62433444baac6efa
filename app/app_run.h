#pragma once
// The start of the process: folders, panic hook, configuration, shared state, the program's
// server and windows, then the main loop until the program ends.
#include <memory>

#include "app/boot/boot_state.h"
#include "app/state/library_state.h"

namespace quillory {

// Never returns: the process ends with the main loop's exit code. Arguments: "--headless"
// (no windows; also without a display), "--print-window-events" (window events on stdout).
[[noreturn]] void app_run(int argc, char** argv);

// Once the windows exist, on the main thread: applies the saved performance mode, starts the
// upload pass of pending crash reports (only when the user opted in) and then the boot
// watchdog. What fails in here is logged and passed over.
void app_setup(const std::shared_ptr<LibraryState>& state, const std::shared_ptr<BootState>& boot);

}  // namespace quillory
