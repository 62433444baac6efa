/*
 * Passes permits between tasks through a queue of waiters. acquire() goes through enqueue, which
 * completes the waiter at once or parks it; release() completes the first waiter still pending and
 * raises the count only when there is none. Free permits and parked waiters therefore do not exist
 * together, and try_acquire cannot overtake the queue.
 */
#include "core/compute/async_semaphore.h"

#include "core/compute/task_executor.h"

namespace quillory {

SemaphorePermit& SemaphorePermit::operator=(SemaphorePermit&& other) noexcept {
  // Without this test a self-move would release the permit and then go on holding it, so that it
  // came back twice.
  if (this != &other) {
    if (semaphore_ != nullptr) semaphore_->release();
    semaphore_ = std::exchange(other.semaphore_, nullptr);
  }
  return *this;
}

SemaphorePermit::~SemaphorePermit() {
  if (semaphore_ != nullptr) semaphore_->release();
}

asio::awaitable<SemaphorePermit> AsyncSemaphore::acquire() {
  co_await detail::wait_on(
      [this](std::shared_ptr<detail::Waiter> waiter) { enqueue(std::move(waiter)); });
  // Completed without an abort: release() handed this waiter its permit.
  co_return SemaphorePermit(this);
}

void AsyncSemaphore::enqueue(std::shared_ptr<detail::Waiter> waiter) {
  std::unique_lock lock(mutex_);
  // Clears cancelled waiters off the front, so that they do not pile up there while permits stay
  // taken.
  drop_abandoned_locked();
  if (waiters_.empty() && available_ > 0) {
    --available_;
    // release() below locks the same mutex, which is not recursive.
    lock.unlock();
    // A cancellation may have completed the waiter already; the permit then goes back.
    if (!waiter->complete()) release();
    return;
  }
  waiters_.push_back(std::move(waiter));
}

std::optional<SemaphorePermit> AsyncSemaphore::try_acquire() {
  std::lock_guard lock(mutex_);
  drop_abandoned_locked();
  if (!waiters_.empty() || available_ == 0) return std::nullopt;
  --available_;
  return SemaphorePermit(this);
}

std::size_t AsyncSemaphore::available_permits() const {
  std::lock_guard lock(mutex_);
  return available_;
}

void AsyncSemaphore::release() {
  std::lock_guard lock(mutex_);
  while (!waiters_.empty()) {
    std::shared_ptr<detail::Waiter> next = std::move(waiters_.front());
    waiters_.pop_front();
    if (next->complete()) return;  // the permit passes straight to the next waiter
  }
  // Reached only with an empty queue; a waiter that was cancelled refuses the permit and the loop
  // tries the next.
  ++available_;
}

void AsyncSemaphore::drop_abandoned_locked() {
  while (!waiters_.empty() && waiters_.front()->is_done()) waiters_.pop_front();
}

}  // namespace quillory
