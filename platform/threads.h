#pragma once
// Threads: their names and their priority. Names as the program knows them: "main",
// "quillory-fg-0", ...; a thread that never named itself is "unnamed". The name is also given to
// the kernel (cut to its 15 bytes).
#include <string>
#include <string_view>

#include "core/base/io_error.h"
#include "core/base/result.h"

namespace quillory::platform {

void set_current_thread_name(std::string_view name);
const std::string& current_thread_name();

// Thread priority. Linux gives each thread its own nice value, so lowering one thread leaves
// the rest of the process alone.

// The nice value of a below-normal thread: the foreground (nice 0) wins the processor.
inline constexpr int kBelowNormalNice = 10;
inline constexpr int kLowestNice = 19;

// Lowers the calling thread to below-normal priority; a thread already lower stays as it is.
Status<IoError> lower_current_thread_priority();

// Gives the calling thread the lowest nice value: it runs where no other thread wants the
// processor and leaves nearly all of it to any that does, though a waking thread may still wait
// for the rest of its time slice.
Status<IoError> lowest_current_thread_priority();

// Marks the calling thread as batch work at its nice value (SCHED_BATCH): a thread that does
// what the user asked for and waits for in the background (an import). Beside other programs it
// keeps a fair share of the processors, as a normal thread does, while it never preempts a
// thread that wakes, so the program's own threads that answer the page are not kept waiting by it.
Status<IoError> mark_current_thread_batch();

}  // namespace quillory::platform
