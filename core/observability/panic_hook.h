#pragma once
// What happens when a thread panics (or an exception escapes to std::terminate): the failure is
// logged (target "panic"), appended to panic.log in the per-user logs folder and, when crash
// reporting is on, written as a pending crash report; then the previously installed hook runs.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/panic.h"

namespace quillory {

// Installed once at start-up, before the configuration is read: `logs_dir` holds panic.log,
// `crash_dir` the folder "pending" of crash reports. Also routes uncaught exceptions here.
void panic_hook_setup(const std::filesystem::path& logs_dir, const std::filesystem::path& crash_dir);

// The hook itself, run on the panicking thread; never fails outward.
void panic_hook(const PanicInfo& info);

// "==== panic at unix <secs> ====\nthread '<name>' panicked at <location>:\n<payload>\n
// backtrace:\n<backtrace>\n"
std::string panic_block_format(std::uint64_t secs, std::string_view thread_name, std::string_view location,
                               std::string_view payload, std::string_view backtrace);

// The calling thread's stack as text, one frame a line ("  3: quillory::panic(...) +0x2c"),
// innermost first, without the frames of the capture itself.

// `skip` leaves out that many frames of the caller's own (the panic machinery).
std::string backtrace_short(int skip = 0);

}  // namespace quillory
