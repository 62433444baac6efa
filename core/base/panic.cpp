#include "core/base/panic.h"

#include <atomic>
#include <cstdlib>

namespace quillory {
namespace {

std::atomic<PanicHook> g_hook{nullptr};
thread_local bool t_panicking = false;

}  // namespace

PanicHook panic_hook_install(PanicHook hook) { return g_hook.exchange(hook); }

void panic_with(const PanicInfo& info) {
  // A failure inside the hook itself must not recurse.
  if (!t_panicking) {
    t_panicking = true;
    if (auto hook = g_hook.load()) hook(info);
  }
  std::abort();
}

void panic(std::string_view message, std::source_location location) {
  panic_with(PanicInfo{message, true, location});
}

}  // namespace quillory
