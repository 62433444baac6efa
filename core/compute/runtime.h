#pragma once
// The compute module: where work runs (the asynchronous runtime, the blocking, foreground and
// background pools sized by the performance mode, timers, async locks and budgets). It uses
// base, platform and observability.
//
// The process-wide asynchronous runtime: worker threads ("quillory-rt-N", one per logical
// processor, at least 2) running Asio coroutines, and a blocking pool ("quillory-blk-N", its
// threads started as jobs need them) for file work that may stall on a network share. Created on first use; it lives until the
// process ends.
//
// Each worker runs an io_context of its own and tasks are dealt to the workers in turn, a task
// staying on its worker. One io_context shared by many threads wakes several of them for
// every handler posted from outside, which made each hand-back from a pool several times
// slower than a single wake-up.
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "core/compute/asio.h"
#include "core/compute/thread_pool.h"

namespace quillory {

class Runtime {
 public:
  static Runtime& instance();

  // The executor of the next worker in turn, outside any task (spawn gives each task its own).
  asio::any_io_executor executor();
  // The executor of the worker that calls it, so that work started there costs no wake-up of
  // another worker; outside the workers, the next in turn.
  asio::any_io_executor executor_here();
  ThreadPool& blocking_pool() { return *blocking_; }
  unsigned worker_count() const { return worker_count_; }

 private:
  Runtime();

  struct Worker;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::atomic<unsigned> next_worker_{0};
  unsigned worker_count_;
  std::shared_ptr<ThreadPool> blocking_;
};

// True on the runtime's worker threads, where blocking waits are forbidden.
bool runtime_on_worker_thread();

// Timer waits on the runtime: they hold no thread, and a cancelled task leaves them at once.
asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration duration);
asio::awaitable<void> sleep_until(std::chrono::steady_clock::time_point deadline);

}  // namespace quillory
