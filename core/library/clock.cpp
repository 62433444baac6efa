/*
 * Turns system-clock time points into whole epoch milliseconds, with 0 as the floor, and serves
 * the current time through the same conversion.
 */
#include "core/library/clock.h"

namespace quillory {

std::int64_t unix_millis(std::chrono::system_clock::time_point time) {
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  return millis < 0 ? 0 : static_cast<std::int64_t>(millis);
}

std::int64_t SystemClock::now() const { return unix_millis(std::chrono::system_clock::now()); }

}  // namespace quillory
