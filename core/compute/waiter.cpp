/*
 * Ends a suspended wait once, by its primitive or by the cancellation of its task, whichever comes
 * first. A CancelScope keeps the current waiter and the child scopes; cancelling completes the one
 * and cancels the others. Handlers and child scopes are called with the mutex released, so they
 * may call back in.
 */
#include "core/compute/waiter.h"

#include <algorithm>

#include <boost/asio/error.hpp>

namespace quillory::detail {

void Waiter::arm(UniqueFunction<void(boost::system::error_code)> resume) {
  std::lock_guard lock(mutex_);
  resume_ = std::move(resume);
}

bool Waiter::complete(boost::system::error_code ec) {
  UniqueFunction<void(boost::system::error_code)> resume;
  {
    std::lock_guard lock(mutex_);
    if (done_) return false;
    done_ = true;
    resume = std::move(resume_);
  }
  if (resume) resume(ec);
  return true;
}

bool Waiter::is_done() const {
  std::lock_guard lock(mutex_);
  return done_;
}

void CancelScope::cancel() {
  std::shared_ptr<Waiter> current;
  std::vector<std::shared_ptr<CancelScope>> children;
  {
    std::lock_guard lock(mutex_);
    if (cancelled_) return;
    cancelled_ = true;
    current = current_.lock();
    children = std::move(children_);
  }
  if (current) current->complete(boost::asio::error::operation_aborted);
  for (const auto& child : children) child->cancel();
}

bool CancelScope::cancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

bool CancelScope::enter_wait(const std::shared_ptr<Waiter>& waiter) {
  std::lock_guard lock(mutex_);
  // A cancel before this point found no waiter to complete, so the refusal tells the caller to end
  // the wait itself.
  if (cancelled_) return false;
  current_ = waiter;
  return true;
}

void CancelScope::leave_wait() {
  std::lock_guard lock(mutex_);
  current_.reset();
}

void CancelScope::adopt(const std::shared_ptr<CancelScope>& child) {
  {
    std::lock_guard lock(mutex_);
    if (!cancelled_) {
      children_.push_back(child);
      return;
    }
  }
  // The earlier cancel() has already taken the list and a repeated one returns early, so a late
  // child is cancelled here.
  child->cancel();
}

void CancelScope::release(const CancelScope* child) {
  std::lock_guard lock(mutex_);
  std::erase_if(children_, [child](const auto& c) { return c.get() == child; });
}

}  // namespace quillory::detail
