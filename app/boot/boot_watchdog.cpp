#include "app/boot/boot_watchdog.h"

#include <optional>
#include <thread>

#include "core/observability/log.h"

namespace quillory {

namespace {

constexpr std::string_view kTarget = "quillory::boot";
constexpr auto kPollInterval = std::chrono::milliseconds(500);
constexpr std::chrono::seconds::rep kStartingLimitSeconds = 15;
constexpr std::chrono::seconds::rep kHandoverLimitSeconds = 60;
constexpr std::chrono::seconds::rep kReadyGraceSeconds = 3;

// Elapsed time cut to whole seconds (3.9 s counts as 3).
std::chrono::seconds::rep whole_seconds(std::chrono::steady_clock::duration elapsed) {
  return std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
}

}  // namespace

std::chrono::steady_clock::time_point SteadyWatchdogClock::now() { return std::chrono::steady_clock::now(); }

void SteadyWatchdogClock::sleep(std::chrono::steady_clock::duration duration) {
  std::this_thread::sleep_for(duration);
}

void boot_watchdog(BootState& boot, WatchdogClock& clock) {
  const auto start = clock.now();
  std::optional<std::chrono::steady_clock::time_point> ready_since;
  for (;;) {
    clock.sleep(kPollInterval);
    const BootSnapshot snapshot = boot.snapshot_take();
    const auto now = clock.now();
    bool hand_over = false;
    switch (snapshot.outcome) {
      case BootOutcome::HandedOver:
        return;
      case BootOutcome::Failed:
        ready_since.reset();
        continue;
      case BootOutcome::Ready:
        if (!ready_since) ready_since = now;
        hand_over = whole_seconds(now - *ready_since) >= kReadyGraceSeconds;
        break;
      case BootOutcome::InProgress:
        ready_since.reset();
        break;
    }
    const auto since_start = whole_seconds(now - start);
    if (hand_over || since_start >= kHandoverLimitSeconds) {
      log_warn(kTarget, "the splash did not hand over in time; showing the main window");
      boot.handover_run();
      return;
    }
    if (since_start >= kStartingLimitSeconds && !snapshot.step(BootStep::Starting).settled()) {
      log_warn(kTarget, "the main window never reported starting; failing startup");
      boot.starting_fail_unanswered();
    }
  }
}

void boot_watchdog_start(std::shared_ptr<BootState> boot) {
  std::thread([boot = std::move(boot)] {
    SteadyWatchdogClock clock;
    boot_watchdog(*boot, clock);
  }).detach();
}

}  // namespace quillory
