#include "core/compute/byte_budget.h"

#include <algorithm>

namespace quillory {

std::size_t ByteBudget::units_for(std::uint64_t bytes) {
  return static_cast<std::size_t>(std::max<std::uint64_t>(1, (bytes + kUnitBytes - 1) / kUnitBytes));
}

asio::awaitable<ByteBudget::Share> ByteBudget::acquire(std::uint64_t bytes) {
  const std::size_t wanted = std::min(units_for(bytes), total_units_);
  const AsyncMutexGuard turn = co_await order_.lock();
  Share share;
  share.reserve(wanted);
  while (share.size() < wanted) share.push_back(co_await units_.acquire());
  co_return share;
}

}  // namespace quillory
