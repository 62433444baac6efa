/*
 * Marks the calling thread as a background one in a thread-local flag, then asks the platform to
 * lower its priority.
 */
#include "core/compute/background_priority.h"

#include "core/observability/log.h"
#include "platform/thread_priority.h"

namespace quillory {

namespace {
thread_local bool tl_background = false;
}  // namespace

bool on_background_thread() { return tl_background; }

void background_thread_start(std::size_t /*index*/) {
  // Set first, so the mark stands even if lowering the priority fails.
  tl_background = true;
  auto lowered = platform::lower_current_thread_priority();
  if (!lowered) {
    log_warn("quillory::compute", "could not lower a background thread's priority",
             {{"error", lowered.error().text()}});
  }
}

}  // namespace quillory
