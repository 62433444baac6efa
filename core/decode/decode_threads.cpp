#include "core/decode/decode_threads.h"

#include <algorithm>
#include <memory>

#include "core/compute/compute_pools.h"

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
  pool->parallel_for(begin, end, body, helpers);
}

std::size_t decode_thread_count() {
  return std::max<std::size_t>(1, compute_pools_read().this_threads()->thread_count());
}

}  // namespace quillory
