#pragma once
// The time as the library store reads it, behind an interface so that tests can set it.
#include <chrono>
#include <cstdint>

namespace quillory {

class Clock {
 public:
  virtual ~Clock() = default;
  // Unix epoch milliseconds.
  virtual std::int64_t now() const = 0;
};

// The system's real time. Stateless; callable from any thread.
class SystemClock final : public Clock {
 public:
  std::int64_t now() const override;
};

// Milliseconds since 1970-01-01 00:00 UTC, truncated; 0 for any time before it.
std::int64_t unix_millis(std::chrono::system_clock::time_point time);

}  // namespace quillory
