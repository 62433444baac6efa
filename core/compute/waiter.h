#pragma once
// The two building blocks of every wait of the runtime. A Waiter is one suspended coroutine's
// pending wakeup: it completes exactly once, either because its primitive is ready or because
// the waiting task was cancelled. A CancelScope belongs to one task: cancelling it aborts the
// wait the task is suspended in now and every later one.
#include <memory>
#include <mutex>
#include <vector>

#include <boost/system/error_code.hpp>

#include "core/compute/unique_function.h"

namespace quillory::detail {

class Waiter {
 public:
  // The resumption of the waiting coroutine; it posts to the coroutine's own executor.
  void arm(UniqueFunction<void(boost::system::error_code)> resume);
  // Completes the wait; true when this call did it (later calls change nothing).
  bool complete(boost::system::error_code ec = {});
  bool is_done() const;

 private:
  mutable std::mutex mutex_;
  bool done_ = false;
  UniqueFunction<void(boost::system::error_code)> resume_;
};

class CancelScope {
 public:
  void cancel();
  bool cancelled() const;
  // Records the wait the task is entering; false (nothing recorded) when already cancelled.
  bool enter_wait(const std::shared_ptr<Waiter>& waiter);
  void leave_wait();
  // A scope cancelled together with this one (the branches of a race); cancelled at once when
  // this scope is cancelled already.
  void adopt(const std::shared_ptr<CancelScope>& child);
  void release(const CancelScope* child);

 private:
  mutable std::mutex mutex_;
  bool cancelled_ = false;
  // Weak: a wait its primitive has dropped must not be kept alive by the task's own scope.
  std::weak_ptr<Waiter> current_;
  std::vector<std::shared_ptr<CancelScope>> children_;
};

}  // namespace quillory::detail
