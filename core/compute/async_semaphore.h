#pragma once
// An asynchronous counting semaphore: waiters queue in arrival order and sleep on the runtime
// without holding a thread. The semaphore must outlive its permits.
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "core/compute/asio.h"
#include "core/compute/waiter.h"

namespace quillory {

class AsyncSemaphore;

// One permit, given back when the permit is destroyed.
class SemaphorePermit {
 public:
  SemaphorePermit(SemaphorePermit&& other) noexcept
      : semaphore_(std::exchange(other.semaphore_, nullptr)) {}
  SemaphorePermit& operator=(SemaphorePermit&& other) noexcept;
  ~SemaphorePermit();

 private:
  friend class AsyncSemaphore;
  explicit SemaphorePermit(AsyncSemaphore* semaphore) : semaphore_(semaphore) {}
  AsyncSemaphore* semaphore_;
};

class AsyncSemaphore {
 public:
  explicit AsyncSemaphore(std::size_t permits) : available_(permits) {}
  AsyncSemaphore(const AsyncSemaphore&) = delete;
  AsyncSemaphore& operator=(const AsyncSemaphore&) = delete;

  asio::awaitable<SemaphorePermit> acquire();
  // A permit now, or none when none is free or others are waiting already.
  std::optional<SemaphorePermit> try_acquire();
  std::size_t available_permits() const;

 private:
  friend class SemaphorePermit;
  void release();
  void enqueue(std::shared_ptr<detail::Waiter> waiter);
  void drop_abandoned_locked();

  mutable std::mutex mutex_;
  std::size_t available_;
  // Waiters whose task was cancelled stay here, already completed, until they reach the front.
  std::deque<std::shared_ptr<detail::Waiter>> waiters_;
};

// An asynchronous mutex: a task waits for it on the runtime without holding a thread, and may
// hold it across its own waits. Takers are served in arrival order.

// Unlocks when destroyed.
using AsyncMutexGuard = SemaphorePermit;

class AsyncMutex {
 public:
  asio::awaitable<AsyncMutexGuard> lock() { return semaphore_.acquire(); }
  std::optional<AsyncMutexGuard> try_lock() { return semaphore_.try_acquire(); }

 private:
  AsyncSemaphore semaphore_{1};
};

}  // namespace quillory
