#pragma once
// An unrecoverable internal failure. panic() runs the installed hook (the panic hook of
// core/observability records the failure) and aborts the process; it never returns.
#include <source_location>
#include <string_view>

namespace quillory {

struct PanicInfo {
  std::string_view message;
  bool message_is_text = true;  // false when the failure carried no text (a non-string payload)
  std::source_location location;
};

using PanicHook = void (*)(const PanicInfo&);

// Installs the hook and returns the one it replaces (nullptr at first).
PanicHook panic_hook_install(PanicHook hook);

[[noreturn]] void panic(std::string_view message,
                        std::source_location location = std::source_location::current());
[[noreturn]] void panic_with(const PanicInfo& info);

}  // namespace quillory
