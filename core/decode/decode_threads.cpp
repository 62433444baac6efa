#include "core/decode/decode_threads.h"

#include <algorithm>
#include <memory>

#include "core/compute/compute_pools.h"
#include "core/decode/decode_stop.h"

namespace quillory {

void decode_parallel_for(std::size_t begin, std::size_t end, const std::function<void(std::size_t)>& body) {
  // Cloned under the pools' read lock, which is let go before the work; the helper pool is
  // never replaced.
  std::shared_ptr<ThreadPool> pool;
  ThreadPool* helpers = nullptr;
  {
    const auto pools = compute_pools_read();
    pool = pools.this_threads();
    helpers = pools.row_helpers();
  }
  // The caller's stop reaches the threads that help, and a stopped decode skips what is left.
  const std::atomic<bool>* stop = decode_stop_flag();
  const auto checked = [&body, stop](std::size_t i) {
    const DecodeStopScope carried(stop);
    if (!decode_stop_requested()) body(i);
  };
  pool->parallel_for(begin, end, checked, helpers);
}

std::size_t decode_thread_count() {
  return std::max<std::size_t>(1, compute_pools_read().this_threads()->thread_count());
}

}  // namespace quillory
