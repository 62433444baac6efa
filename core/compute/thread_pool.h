#pragma once
// A data-parallel thread pool of N named threads ("<prefix>0", "<prefix>1", ...), all started at
// once, or started one by one as jobs find every thread busy. A handle is shared: whoever holds
// one keeps the pool usable. When the last handle goes, the threads finish the jobs already
// queued and then end on their own; nobody waits for them.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/compute/unique_function.h"

namespace quillory {

class ThreadPool {
 public:
  using Job = UniqueFunction<void()>;
  // Runs first on each new thread, with the thread's index.
  using StartHandler = std::function<void(std::size_t index)>;

  // Fails with the operating system's text when a thread cannot be started (the threads started
  // so far end again).
  static Result<std::shared_ptr<ThreadPool>, std::string> start(std::string_view name_prefix,
                                                                std::size_t threads,
                                                                StartHandler on_start = {});
  // No thread yet: a job queued while every thread started so far has a job starts one more,
  // up to `most_threads`, and a thread once started stays. For jobs that mostly wait, of which a
  // stalled few must not hold up the rest, while most of the time a few threads serve them all.
  // Panics when the operating system starts no thread for a job that needs one.
  static std::shared_ptr<ThreadPool> start_on_demand(std::string_view name_prefix, std::size_t most_threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // The threads it runs at most.
  std::size_t thread_count() const { return thread_count_; }
  // The threads started so far.
  std::size_t started_threads() const;
  // Queues a job; jobs start in the order they were queued. A job must not throw.
  void submit(Job job);

  // Calls body(i) for every i in [begin, end) on the pool's threads and the calling thread, and
  // returns when all calls have ended (so body may refer to the caller's data). The first
  // exception a call throws stops further calls and is rethrown here. Safe to call from a
  // thread of the same pool: the caller works through the range itself. The threads of
  // `lower_helpers`, when given, help too, one item at a time: they may run at a priority that
  // leaves them waiting, and the caller then waits for one item of theirs at most.
  template <class Body>
  void parallel_for(std::size_t begin, std::size_t end, Body&& body, ThreadPool* lower_helpers = nullptr);

 private:
  struct Queue;
  struct ParallelRange;
  ThreadPool(std::shared_ptr<Queue> queue, std::size_t threads, bool on_demand);
  void run_range(const std::shared_ptr<ParallelRange>& range, ThreadPool* lower_helpers);

  std::shared_ptr<Queue> queue_;
  std::size_t thread_count_;
  bool on_demand_;
};

struct ThreadPool::ParallelRange {
  std::size_t end = 0;
  std::size_t grain = 1;
  std::atomic<std::size_t> next{0};
  std::function<void(std::size_t)> body;  // valid until `remaining` reaches zero
  std::atomic<std::size_t> remaining{0};
  std::atomic<bool> failed{false};
  std::mutex mutex;
  std::condition_variable all_done;
  std::exception_ptr failure;

  // Takes chunks of `chunk` items until the range is used up; true when this call finished the
  // last item.
  bool work(std::size_t chunk);
};

template <class Body>
void ThreadPool::parallel_for(std::size_t begin, std::size_t end, Body&& body, ThreadPool* lower_helpers) {
  if (begin >= end) return;
  const std::size_t count = end - begin;
  auto range = std::make_shared<ParallelRange>();
  range->next = begin;
  range->end = end;
  // A few chunks per thread keeps uneven rows balanced without a shared counter per row.
  const bool helped = lower_helpers != nullptr && lower_helpers != this;
  const std::size_t threads = thread_count_ + (helped ? lower_helpers->thread_count() : 0);
  range->grain = std::max<std::size_t>(1, count / (threads * 8));
  range->body = std::ref(body);
  range->remaining = count;
  run_range(range, lower_helpers);
}

}  // namespace quillory
