#include "rawlink/decode_pool.h"

#include <omp.h>
#include <pthread.h>

#include <string>
#include <utility>

namespace quillory::rawlink {
namespace {

thread_local const DecodePool* t_current_pool = nullptr;

struct PoolState {
  std::mutex mutex;
  std::uint32_t thread_limit = 0;
  std::shared_ptr<DecodePool> pool;
};

PoolState& pool_state() {
  static PoolState* state = new PoolState();  // lives as long as the loaded bridge
  return *state;
}

}  // namespace

DecodePool::DecodePool(std::uint32_t threads) {
  const std::uint32_t count = threads == 0 ? 1 : threads;
  threads_.reserve(count);
  try {
    for (std::uint32_t i = 0; i < count; ++i) threads_.emplace_back([this, i] { work(i); });
  } catch (...) {
    stop_and_join();
    throw;
  }
  // The pool is ready once every thread carries its name and its OpenMP limit.
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [this] { return started_ == threads_.size(); });
}

DecodePool::~DecodePool() { stop_and_join(); }

void DecodePool::stop_and_join() noexcept {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) {
    // The last reference can only be dropped on a pool thread by a job running in place; that
    // thread cannot wait for itself.
    if (thread.get_id() == std::this_thread::get_id()) {
      thread.detach();
    } else if (thread.joinable()) {
      thread.join();
    }
  }
}

void DecodePool::work(std::uint32_t index) {
  const std::string name = "quillory-raw-" + std::to_string(index);
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
  omp_set_num_threads(1);
  t_current_pool = this;
  {
    std::lock_guard lock(mutex_);
    ++started_;
  }
  wake_.notify_all();
  for (;;) {
    std::packaged_task<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and every queued job has run
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

void DecodePool::run(const std::function<void()>& job) {
  if (t_current_pool == this) {
    job();
    return;
  }
  std::packaged_task<void()> task(job);
  std::future<void> done = task.get_future();
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
  done.get();
}

void run_on_decode_pool(const std::function<void()>& job) {
  PoolState& state = pool_state();
  std::shared_ptr<DecodePool> pool;
  {
    std::lock_guard lock(state.mutex);
    pool = state.pool;
  }
  if (pool) {
    pool->run(job);
  } else {
    job();
  }
}

bool set_decode_thread_limit(std::uint32_t threads) {
  PoolState& state = pool_state();
  std::lock_guard lock(state.mutex);
  const std::uint32_t n = threads == 0 ? 1 : threads;
  if (state.pool && state.thread_limit == n) return true;
  std::shared_ptr<DecodePool> fresh;
  try {
    fresh = std::make_shared<DecodePool>(n);
  } catch (...) {
    return false;
  }
  // Jobs still running on the old pool hold their own references; it shuts down after them.
  state.pool = std::move(fresh);
  state.thread_limit = n;
  return true;
}

}  // namespace quillory::rawlink
