#pragma once
// Clocks the lease tests set by hand or hook into.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/library/device_context.h"

namespace quillory::testing {

class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::int64_t start) : now_(start) {}
  std::int64_t now() const override { return now_.load(); }
  void set(std::int64_t millis) { now_.store(millis); }
  void advance(std::int64_t millis) { now_.fetch_add(millis); }

 private:
  std::atomic<std::int64_t> now_;
};

// Calls the hook with the number of the reading (0, 1, ...) before answering a fixed time, so
// a test can act at the moments the code under test asks for the time.
class HookClock final : public Clock {
 public:
  HookClock(std::int64_t now, std::function<void(int reading)> hook) : now_(now), hook_(std::move(hook)) {}
  std::int64_t now() const override {
    hook_(readings_.fetch_add(1));
    return now_;
  }

 private:
  std::int64_t now_;
  std::function<void(int)> hook_;
  mutable std::atomic<int> readings_{0};
};

}  // namespace quillory::testing
