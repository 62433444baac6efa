#pragma once
// A bound on the bytes that the tasks of one job hold in memory at once (files read whole, their
// decoded pictures): a task waits, without holding a thread, until its share fits. Takers are
// served in arrival order; one larger than the whole budget waits until it is alone.
#include <cstdint>
#include <vector>

#include "core/compute/async_semaphore.h"

namespace quillory {

class ByteBudget {
 public:
  // The budget is counted in units of kUnitBytes, at least one.
  static constexpr std::uint64_t kUnitBytes = std::uint64_t{1} << 20;

  explicit ByteBudget(std::uint64_t bytes) : total_units_(units_for(bytes)), units_(total_units_) {}
  ByteBudget(const ByteBudget&) = delete;
  ByteBudget& operator=(const ByteBudget&) = delete;

  // The share for `bytes` (at least one unit, at most the whole budget); it goes back when the
  // permits are destroyed. The budget must outlive them.
  using Share = std::vector<SemaphorePermit>;
  asio::awaitable<Share> acquire(std::uint64_t bytes);

  std::size_t available_units() const { return units_.available_permits(); }

 private:
  static std::size_t units_for(std::uint64_t bytes);

  const std::size_t total_units_;
  AsyncSemaphore units_;
  // Held while one taker gathers its units, so that two takers never each hold part of what both
  // need.
  AsyncMutex order_;
};

}  // namespace quillory
