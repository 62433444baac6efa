#pragma once
// The start handler of the background pool's threads.
#include <cstddef>

namespace quillory {

// Lowers the calling thread to below-normal priority; a failure is logged as a warning and
// the thread keeps its normal priority.
void background_thread_start(std::size_t index);

}  // namespace quillory
