#pragma once
// A bound on the bytes that the tasks of one job hold in memory at once (files read whole, their
// decoded pictures): a task waits, without holding a thread, until its share fits. One larger
// than the whole budget waits until it is alone. Takers are served in arrival order, or the
// newest first where a newer request makes the older ones matter less (the picture a viewer
// stepped on to).
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include "core/compute/asio.h"
#include "core/compute/waiter.h"

namespace quillory {

class ByteBudget {
 public:
  // The budget is counted in units of kUnitBytes, at least one.
  static constexpr std::uint64_t kUnitBytes = std::uint64_t{1} << 20;

  enum class Order { Arrival, NewestFirst };

  explicit ByteBudget(std::uint64_t bytes, Order order = Order::Arrival)
      : total_units_(units_for(bytes)), available_(total_units_), order_(order) {}
  ByteBudget(const ByteBudget&) = delete;
  ByteBudget& operator=(const ByteBudget&) = delete;

  // What one taker holds; it goes back when the share is destroyed or cleared. The budget must
  // outlive it.
  class Share {
   public:
    Share() = default;
    Share(Share&& other) noexcept
        : budget_(std::exchange(other.budget_, nullptr)), units_(std::exchange(other.units_, 0)) {}
    Share& operator=(Share&& other) noexcept;
    ~Share() { clear(); }
    std::size_t size() const { return units_; }  // in units
    void clear();

   private:
    friend class ByteBudget;
    Share(ByteBudget* budget, std::size_t units) : budget_(budget), units_(units) {}
    ByteBudget* budget_ = nullptr;
    std::size_t units_ = 0;
  };

  // The share for `bytes` (at least one unit, at most the whole budget).
  asio::awaitable<Share> acquire(std::uint64_t bytes);

  std::size_t available_units() const;

 private:
  struct Taker {
    std::size_t units;
    std::shared_ptr<detail::Waiter> waiter;
  };
  static std::size_t units_for(std::uint64_t bytes);
  void enqueue(std::size_t units, std::shared_ptr<detail::Waiter> waiter);
  void give_back(std::size_t units);
  // Hands the free units to the takers next in order while theirs fit.
  void serve_locked();

  const std::size_t total_units_;
  mutable std::mutex mutex_;
  std::size_t available_;            // guarded by mutex_
  std::deque<Taker> takers_;         // guarded by mutex_; oldest first
  const Order order_;
};

}  // namespace quillory
