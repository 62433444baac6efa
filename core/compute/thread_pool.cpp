#include "core/compute/thread_pool.h"

#include <deque>
#include <optional>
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
  // What a thread starts with, for the threads started as jobs come.
  std::string name_prefix;
  StartHandler on_start;
  // Guarded by the mutex, but for busy, which a thread lowers once its job has ended.
  std::size_t started = 0;
  std::atomic<std::size_t> busy{0};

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
        busy.fetch_add(1, std::memory_order_relaxed);
      }
      try {
        job();
      } catch (const std::exception& e) {
        panic(std::string("a thread-pool job threw: ") + e.what());
      } catch (...) {
        panic("a thread-pool job threw a failure that carries no text");
      }
      busy.fetch_sub(1, std::memory_order_relaxed);
    }
  }

  // Starts the thread of the given index, which the caller has counted in `started`; the
  // operating system's text when it cannot.
  static std::optional<std::string> start_thread(const std::shared_ptr<Queue>& queue, std::size_t index) {
    try {
      std::thread([queue, index] {
        platform::set_current_thread_name(queue->name_prefix + std::to_string(index));
        if (queue->on_start) queue->on_start(index);
        queue->serve();
      }).detach();
    } catch (const std::system_error& e) {
      return std::string(e.what());
    }
    return std::nullopt;
  }

  // Ends the pool's threads once the queue is empty.
  void close() {
    std::size_t threads = 0;
    {
      std::lock_guard lock(mutex);
      closing = true;
      threads = started;
    }
    ready.release(static_cast<std::ptrdiff_t>(threads));
  }
};

Result<std::shared_ptr<ThreadPool>, std::string> ThreadPool::start(std::string_view name_prefix,
                                                                   std::size_t threads,
                                                                   StartHandler on_start) {
  auto queue = std::make_shared<Queue>();
  queue->name_prefix = std::string(name_prefix);
  queue->on_start = std::move(on_start);
  // No handle exists yet, so nothing else reads the count while the threads start.
  queue->started = threads;
  for (std::size_t i = 0; i < threads; ++i) {
    if (auto failure = Queue::start_thread(queue, i)) {
      queue->started = i;
      queue->close();
      return make_unexpected(std::move(*failure));
    }
  }
  return std::shared_ptr<ThreadPool>(new ThreadPool(std::move(queue), threads, false));
}

std::shared_ptr<ThreadPool> ThreadPool::start_on_demand(std::string_view name_prefix, std::size_t most_threads) {
  auto queue = std::make_shared<Queue>();
  queue->name_prefix = std::string(name_prefix);
  return std::shared_ptr<ThreadPool>(new ThreadPool(std::move(queue), most_threads, true));
}

ThreadPool::ThreadPool(std::shared_ptr<Queue> queue, std::size_t threads, bool on_demand)
    : queue_(std::move(queue)), thread_count_(threads), on_demand_(on_demand) {}

ThreadPool::~ThreadPool() { queue_->close(); }

std::size_t ThreadPool::started_threads() const {
  std::lock_guard lock(queue_->mutex);
  return queue_->started;
}

void ThreadPool::submit(Job job) {
  std::optional<std::size_t> another;
  {
    std::lock_guard lock(queue_->mutex);
    queue_->jobs.push_back(std::move(job));
    const std::size_t free = queue_->started - queue_->busy.load(std::memory_order_relaxed);
    if (on_demand_ && queue_->started < thread_count_ && free < queue_->jobs.size()) another = queue_->started++;
  }
  queue_->ready.release();
  if (!another) return;
  if (auto failure = Queue::start_thread(queue_, *another)) {
    std::size_t left = 0;
    {
      std::lock_guard lock(queue_->mutex);
      left = --queue_->started;
    }
    // The threads there are take the job in turn; with none, nothing would.
    if (left == 0) panic("the OS starts no thread of the " + queue_->name_prefix + " pool: " + *failure);
  }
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
