#pragma once
// Thread priority. Linux gives each thread its own nice value, so lowering one thread leaves
// the rest of the process alone.
#include "core/base/io_error.h"
#include "core/base/result.h"

namespace quillory::platform {

// The nice value of a below-normal thread: the foreground (nice 0) wins the processor.
inline constexpr int kBelowNormalNice = 10;

// Lowers the calling thread to below-normal priority; a thread already lower stays as it is.
Status<IoError> lower_current_thread_priority();

}  // namespace quillory::platform
