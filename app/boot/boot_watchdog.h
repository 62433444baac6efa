#pragma once
// The boot watchdog: a thread that polls the boot tracker twice a second. It fails `starting`
// when the main page has not reported it 15 s after the watchdog started, and hands over
// itself when the interface has not: 3 whole seconds after it first saw "ready", or 60 s after
// its start while start-up is in progress or ready. It ends at the first hand-over it sees or
// makes. While start-up is failed it only keeps polling.
#include <chrono>
#include <memory>

#include "app/boot/boot_state.h"

namespace quillory {

// The watchdog's clock and waits; tests drive both.
class WatchdogClock {
 public:
  virtual ~WatchdogClock() = default;
  virtual std::chrono::steady_clock::time_point now() = 0;
  virtual void sleep(std::chrono::steady_clock::duration duration) = 0;
};

class SteadyWatchdogClock final : public WatchdogClock {
 public:
  std::chrono::steady_clock::time_point now() override;
  void sleep(std::chrono::steady_clock::duration duration) override;
};

// Runs on the calling thread until it ends.
void boot_watchdog(BootState& boot, WatchdogClock& clock);

// Starts boot_watchdog on a thread of its own with the steady clock; the thread keeps the
// tracker alive while it runs.
void boot_watchdog_start(std::shared_ptr<BootState> boot);

}  // namespace quillory
