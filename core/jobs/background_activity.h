#pragma once
// Background jobs giving way to the user in the light profile: they pause while the interface
// reports that it is busy and for a quiet window after it becomes idle again. In the full
// profile nothing pauses, though reports are still recorded.
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include "core/compute/asio.h"
#include "core/compute/compute_pools.h"
#include "core/jobs/cancel_flag.h"

namespace quillory {

inline constexpr std::chrono::milliseconds kYieldWindow{10'000};
inline constexpr std::chrono::milliseconds kYieldCheckInterval{250};

// The monotonic time and the sleeps of the yield, replaceable so that tests run the quiet
// window without waiting for it.
class YieldClock {
 public:
  virtual ~YieldClock() = default;
  virtual std::chrono::steady_clock::time_point now() const = 0;
  virtual asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration duration) const = 0;
};

// steady_clock and the runtime's timers.
std::shared_ptr<const YieldClock> steady_yield_clock();

struct YieldStatus {
  bool paused = false;
  // While paused after an idle report: the time until the window closes. None while busy.
  std::optional<std::chrono::steady_clock::duration> resumes_in;

  bool operator==(const YieldStatus&) const = default;
};

class BackgroundActivity {
 public:
  // The gate answers whether the light profile is in force.
  explicit BackgroundActivity(BackgroundGate gate,
                              std::shared_ptr<const YieldClock> clock = steady_yield_clock(),
                              std::chrono::steady_clock::duration window = kYieldWindow)
      : gate_(gate), clock_(std::move(clock)), window_(window) {}
  BackgroundActivity(const BackgroundActivity&) = delete;
  BackgroundActivity& operator=(const BackgroundActivity&) = delete;

  const YieldClock& clock() const { return *clock_; }

 private:
  friend void background_busy_report(BackgroundActivity& activity, bool busy);
  friend YieldStatus background_yield_check(const BackgroundActivity& activity);

  BackgroundGate gate_;
  std::shared_ptr<const YieldClock> clock_;
  std::chrono::steady_clock::duration window_;
  mutable std::mutex mutex_;
  bool busy_ = false;                                               // guarded by mutex_
  std::optional<std::chrono::steady_clock::time_point> last_idle_;  // guarded by mutex_
};

// Records the interface's report; going from busy to idle opens the quiet window.
void background_busy_report(BackgroundActivity& activity, bool busy);

YieldStatus background_yield_check(const BackgroundActivity& activity);

// Waits while background jobs are held back, checking every 250 ms (sooner when less of the
// window is left). True to go on, false when the job was cancelled. The activity must outlive
// the wait.
asio::awaitable<bool> background_yield_wait(const BackgroundActivity& activity, CancelFlag cancel);

}  // namespace quillory
