// The fuzz build's decode threads: every pass on the calling thread, as the pools would run it
// with one thread.
#include "core/decode/decode_threads.h"

namespace quillory {

void decode_parallel_for(std::size_t begin, std::size_t end, const std::function<void(std::size_t)>& body) {
  for (std::size_t i = begin; i < end; ++i) body(i);
}

std::size_t decode_thread_count() { return 1; }

}  // namespace quillory
