#include "core/compute/thread_pool.h"

#include <deque>
#include <semaphore>
#include <system_error>
#include <thread>

#include "core/base/panic.h"
#include "platform/threads.h"

namespace quillory {

struct ThreadPool::Queue {
  std::mutex mutex;
  // One count per job queued and one per thread when the pool closes. A semaphore rather than a
  // condition variable: waking a thread takes no lock that the waiting threads also take.
  std::counting_semaphore<> ready{0};
  std::deque<Job> jobs;
  bool closing = false;

  // The loop of one thread: jobs until the pool is closed and the queue is empty.
  void serve() {
    for (;;) {
      ready.acquire();
      Job job;
      {
        std::lock_guard lock(mutex);
        if (jobs.empty()) {
          // A count whose job another thread took; once closing, each thread gets one such.
          if (closing) return;
          continue;
        }
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      try {
        job();
      } catch (const std::exception& e) {
        panic(std::string("a thread-pool job threw: ") + e.what());
      } catch (...) {
        panic("a thread-pool job threw a failure that carries no text");
      }
    }
  }

  // Ends the pool's `threads` threads once the queue is empty.
  void close(std::size_t threads) {
    {
      std::lock_guard lock(mutex);
      closing = true;
    }
    ready.release(static_cast<std::ptrdiff_t>(threads));
  }
};

Result<std::shared_ptr<ThreadPool>, std::string> ThreadPool::start(std::string_view name_prefix,
                                                                   std::size_t threads,
                                                                   StartHandler on_start) {
  auto queue = std::make_shared<Queue>();
  for (std::size_t i = 0; i < threads; ++i) {
    std::string name = std::string(name_prefix) + std::to_string(i);
    try {
      std::thread([queue, name = std::move(name), on_start, i] {
        platform::set_current_thread_name(name);
        if (on_start) on_start(i);
        queue->serve();
      }).detach();
    } catch (const std::system_error& e) {
      queue->close(i);
      return make_unexpected(std::string(e.what()));
    }
  }
  return std::shared_ptr<ThreadPool>(new ThreadPool(std::move(queue), threads));
}

ThreadPool::ThreadPool(std::shared_ptr<Queue> queue, std::size_t threads)
    : queue_(std::move(queue)), thread_count_(threads) {}

ThreadPool::~ThreadPool() { queue_->close(thread_count_); }

void ThreadPool::submit(Job job) {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->jobs.push_back(std::move(job));
  }
  queue_->ready.release();
}

bool ThreadPool::ParallelRange::work(std::size_t chunk) {
  bool finished_last = false;
  for (;;) {
    const std::size_t first = next.fetch_add(chunk, std::memory_order_relaxed);
    if (first >= end) return finished_last;
    const std::size_t last = std::min(end, first + chunk);
    if (!failed.load(std::memory_order_relaxed)) {
      try {
        for (std::size_t i = first; i < last; ++i) body(i);
      } catch (...) {
        std::lock_guard lock(mutex);
        if (!failed.exchange(true)) failure = std::current_exception();
      }
    }
    if (remaining.fetch_sub(last - first, std::memory_order_acq_rel) == last - first) {
      finished_last = true;
    }
  }
}

void ThreadPool::run_range(const std::shared_ptr<ParallelRange>& range, ThreadPool* lower_helpers) {
  const std::size_t chunks = (range->end - range->next + range->grain - 1) / range->grain;
  const std::size_t helpers = std::min(thread_count_, chunks - 1);
  const auto helper = [range](std::size_t grain) {
    return [range, grain] {
      if (range->work(grain)) {
        std::lock_guard lock(range->mutex);
        range->all_done.notify_all();
      }
    };
  };
  for (std::size_t i = 0; i < helpers; ++i) submit(helper(range->grain));
  if (lower_helpers != nullptr && lower_helpers != this) {
    const std::size_t more = std::min(lower_helpers->thread_count(), chunks - 1);
    for (std::size_t i = 0; i < more; ++i) lower_helpers->submit(helper(1));
  }
  range->work(range->grain);
  std::unique_lock lock(range->mutex);
  range->all_done.wait(lock, [&] { return range->remaining.load() == 0; });
  if (range->failure) std::rethrow_exception(range->failure);
}

}  // namespace quillory
