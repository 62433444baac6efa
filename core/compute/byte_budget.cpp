/*
 * Lends a byte budget to waiting tasks in whole units. acquire() queues a taker even when units
 * are free; a new taker and a returned share both run serve_locked, the one place that counts
 * units out. The share brings them back through give_back.
 */
#include "core/compute/byte_budget.h"

#include <algorithm>

#include "core/compute/task_executor.h"

namespace quillory {

ByteBudget::Share& ByteBudget::Share::operator=(Share&& other) noexcept {
  if (this != &other) {
    clear();
    budget_ = std::exchange(other.budget_, nullptr);
    units_ = std::exchange(other.units_, 0);
  }
  return *this;
}

// Empties the share while giving back, so a second clear() or the destructor returns nothing more.
void ByteBudget::Share::clear() {
  if (budget_ != nullptr) std::exchange(budget_, nullptr)->give_back(std::exchange(units_, 0));
}

// Rounds up, with one unit as the least: 0 bytes and 1 byte take 1 unit, 1048577 bytes take 2.
std::size_t ByteBudget::units_for(std::uint64_t bytes) {
  return static_cast<std::size_t>(std::max<std::uint64_t>(1, (bytes + kUnitBytes - 1) / kUnitBytes));
}

asio::awaitable<ByteBudget::Share> ByteBudget::acquire(std::uint64_t bytes) {
  // Without the cap a request above the total would wait forever; with 10 units, one for 25 asks
  // for 10.
  const std::size_t wanted = std::min(units_for(bytes), total_units_);
  auto queue_up = [this, wanted](std::shared_ptr<detail::Waiter> waiter) { enqueue(wanted, std::move(waiter)); };
  co_await detail::wait_on(std::move(queue_up));
  // Completed without an abort: serve_locked counted these units out for this taker.
  co_return Share(this, wanted);
}

std::size_t ByteBudget::available_units() const {
  std::lock_guard lock(mutex_);
  return available_;
}

void ByteBudget::enqueue(std::size_t units, std::shared_ptr<detail::Waiter> waiter) {
  std::lock_guard lock(mutex_);
  takers_.push_back(Taker{units, std::move(waiter)});
  serve_locked();
}

void ByteBudget::give_back(std::size_t units) {
  std::lock_guard lock(mutex_);
  available_ += units;
  serve_locked();
}

void ByteBudget::serve_locked() {
  while (!takers_.empty()) {
    Taker& next = order_ == Order::Arrival ? takers_.front() : takers_.back();
    // A taker whose task was cancelled has completed already and takes nothing.
    if (!next.waiter->is_done()) {
      // Stops here even if a later taker would fit: with 3 units free, a next taker of 5 holds
      // back one of 1, so large shares are not passed over.
      if (next.units > available_) return;
      available_ -= next.units;
      // A cancellation may still win between the test above and complete(); the units then go
      // back.
      if (!next.waiter->complete()) available_ += next.units;
    }
    if (order_ == Order::Arrival) {
      takers_.pop_front();
    } else {
      takers_.pop_back();
    }
  }
}

}  // namespace quillory
