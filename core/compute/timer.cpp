#include "core/compute/timer.h"

#include <memory>

#include "core/compute/task_executor.h"

namespace quillory {

asio::awaitable<void> sleep_until(std::chrono::steady_clock::time_point deadline) {
  asio::steady_timer timer(co_await asio::this_coro::executor, deadline);
  // The timer may still fire after a cancellation has completed the wait; that does nothing.
  co_await detail::wait_on([&timer](std::shared_ptr<detail::Waiter> waiter) {
    timer.async_wait([waiter](boost::system::error_code) { waiter->complete(); });
  });
}

asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration duration) {
  co_await sleep_until(std::chrono::steady_clock::now() + duration);
}

}  // namespace quillory
