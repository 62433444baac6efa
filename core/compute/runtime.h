#pragma once
// The process-wide asynchronous runtime: worker threads ("quillory-rt-N", one per logical
// processor, at least 2) running Asio coroutines, and a blocking pool ("quillory-blk-N") for
// file work that may stall on a network share. Created on first use; it lives until the
// process ends.
#include <memory>

#include "core/compute/asio.h"
#include "core/compute/thread_pool.h"

namespace quillory {

class Runtime {
 public:
  static Runtime& instance();

  // The workers' executor, outside any task (spawn gives each task its own).
  asio::any_io_executor executor();
  ThreadPool& blocking_pool() { return *blocking_; }
  unsigned worker_count() const { return worker_count_; }

 private:
  Runtime();

  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> keep_running_;
  unsigned worker_count_;
  std::shared_ptr<ThreadPool> blocking_;
};

// True on the runtime's worker threads, where blocking waits are forbidden.
bool runtime_on_worker_thread();

}  // namespace quillory
