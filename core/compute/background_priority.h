#pragma once
// The start handler of the background pool's threads, and how a thread knows it is one.
#include <cstddef>

namespace quillory {

// Lowers the calling thread to below-normal priority; a failure is logged as a warning and
// the thread keeps its normal priority.
void background_thread_start(std::size_t index);

// Whether the calling thread is one of the background pool's, so that work it splits up stays
// at its priority.
bool on_background_thread();

}  // namespace quillory
