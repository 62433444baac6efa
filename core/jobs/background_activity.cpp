#include "core/jobs/background_activity.h"

#include <algorithm>

#include "core/compute/runtime.h"

namespace quillory {
namespace {

class SteadyYieldClock final : public YieldClock {
 public:
  std::chrono::steady_clock::time_point now() const override { return std::chrono::steady_clock::now(); }
  asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration duration) const override {
    co_await quillory::sleep_for(duration);
  }
};

}  // namespace

std::shared_ptr<const YieldClock> steady_yield_clock() {
  static const auto clock = std::make_shared<const SteadyYieldClock>();
  return clock;
}

void background_busy_report(BackgroundActivity& activity, bool busy) {
  std::lock_guard lock(activity.mutex_);
  const auto now = activity.clock_->now();
  if (!busy && activity.busy_) activity.last_idle_ = now;
  activity.busy_ = busy;
}

YieldStatus background_yield_check(const BackgroundActivity& activity) {
  if (!activity.gate_.holds_back()) return YieldStatus{};
  std::lock_guard lock(activity.mutex_);
  const auto now = activity.clock_->now();
  if (activity.busy_) return YieldStatus{true, std::nullopt};
  if (activity.last_idle_ && now < *activity.last_idle_ + activity.window_) {
    return YieldStatus{true, *activity.last_idle_ + activity.window_ - now};
  }
  return YieldStatus{};
}

asio::awaitable<bool> background_yield_wait(const BackgroundActivity& activity, CancelFlag cancel) {
  for (;;) {
    if (cancel->load()) co_return false;
    const YieldStatus status = background_yield_check(activity);
    if (!status.paused) co_return true;
    const std::chrono::steady_clock::duration pause =
        status.resumes_in
            ? std::min<std::chrono::steady_clock::duration>(*status.resumes_in, kYieldCheckInterval)
            : std::chrono::steady_clock::duration(kYieldCheckInterval);
    co_await activity.clock().sleep_for(pause);
  }
}

}  // namespace quillory
