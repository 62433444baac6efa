#pragma once
// The threads a decode may share its work over: those of the pool the calling thread belongs to,
// and the helper pool's.
// A seam of its own, so that the decoders compile without the compute pools where those cannot
// be built (the fuzz build runs every pass on the calling thread).
#include <cstddef>
#include <functional>

namespace quillory {

// Calls body(i) for each i in [begin, end), over the caller's pool and the helper pool; returns
// when all are done.
void decode_parallel_for(std::size_t begin, std::size_t end, const std::function<void(std::size_t)>& body);

// How many threads that pool has (at least 1).
std::size_t decode_thread_count();

}  // namespace quillory
