#include "core/compute/runtime.h"

#include <algorithm>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "core/base/panic.h"
#include "core/compute/task_executor.h"
#include "platform/system_info.h"
#include "platform/threads.h"

namespace quillory {

namespace {

thread_local asio::io_context* t_worker_io = nullptr;

unsigned worker_threads() { return std::max(2u, platform::logical_processor_count()); }

// Blocking jobs mostly wait on files; a stalled share must not starve the others. The threads
// start as jobs find the others busy: most of the time a few serve every job.
unsigned blocking_threads() { return std::max(16u, 4 * platform::logical_processor_count()); }

}  // namespace

Runtime& Runtime::instance() {
  // Never destroyed: tasks may still be suspended when the process ends.
  static Runtime* runtime = new Runtime();
  return *runtime;
}

struct Runtime::Worker {
  asio::io_context io{1};
  asio::executor_work_guard<asio::io_context::executor_type> keep_running{asio::make_work_guard(io)};
};

Runtime::Runtime() : worker_count_(worker_threads()) {
  for (unsigned i = 0; i < worker_count_; ++i) {
    Worker& worker = *workers_.emplace_back(std::make_unique<Worker>());
    try {
      std::thread([&worker, i] {
        platform::set_current_thread_name("quillory-rt-" + std::to_string(i));
        t_worker_io = &worker.io;
        worker.io.run();
      }).detach();
    } catch (const std::system_error& e) {
      panic(std::string("the OS starts the runtime's threads: ") + e.what());
    }
  }
  blocking_ = ThreadPool::start_on_demand("quillory-blk-", blocking_threads());
}

asio::any_io_executor Runtime::executor() {
  const unsigned next = next_worker_.fetch_add(1, std::memory_order_relaxed);
  return workers_[next % worker_count_]->io.get_executor();
}

asio::any_io_executor Runtime::executor_here() {
  return t_worker_io != nullptr ? t_worker_io->get_executor() : executor();
}

bool runtime_on_worker_thread() { return t_worker_io != nullptr; }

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
