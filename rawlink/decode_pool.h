#pragma once
// The bridge's decode pool: a fixed number of named threads ("quillory-raw-" plus an index) on
// which decodes and preview extractions run, so that the program can bound the threads RAW work
// uses. LibRaw's own OpenMP regions stay on the pool thread that runs them (one OpenMP thread per
// pool thread), so a pool of n threads keeps all RAW work on n threads.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quillory::rawlink {

class DecodePool {
 public:
  // Starts exactly `threads` threads (at least one); throws when a thread cannot be started.
  explicit DecodePool(std::uint32_t threads);
  ~DecodePool();
  DecodePool(const DecodePool&) = delete;
  DecodePool& operator=(const DecodePool&) = delete;

  // Runs the job on one of the pool's threads and waits for it; a job submitted from one of the
  // pool's own threads runs in place. What the job throws is rethrown here.
  void run(const std::function<void()>& job);
  std::uint32_t size() const { return static_cast<std::uint32_t>(threads_.size()); }

 private:
  void work(std::uint32_t index);
  void stop_and_join() noexcept;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<void()>> queue_;
  bool stopping_ = false;
  std::size_t started_ = 0;  // threads that have named themselves
  std::vector<std::thread> threads_;
};

// Runs the job on the process-wide decode pool, or on the calling thread when no pool was set up
// yet. The pool's lock is held only to take a reference to the pool.
void run_on_decode_pool(const std::function<void()>& job);

// Replaces the process-wide pool with one of `threads` threads (0 counts as 1); keeps the pool
// when it already has that size. False when the new pool cannot be built (the old one stays).
bool set_decode_thread_limit(std::uint32_t threads);

}  // namespace quillory::rawlink
