#pragma once
// The flag a caller raises to stop a render: checked between operations and between rows, so a
// cancelled render ends within one row of work. A null flag never stops.
#include <atomic>

namespace quillory {

using RenderStop = const std::atomic<bool>*;

inline bool render_stopped(RenderStop stop) { return stop != nullptr && stop->load(std::memory_order_relaxed); }

}  // namespace quillory
