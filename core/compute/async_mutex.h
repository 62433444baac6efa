#pragma once
// An asynchronous mutex: a task waits for it on the runtime without holding a thread, and may
// hold it across its own waits. Takers are served in arrival order.
#include <optional>

#include "core/compute/async_semaphore.h"

namespace quillory {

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
