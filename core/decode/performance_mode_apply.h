#pragma once
// The performance mode reaches both the compute pools and the RAW bridge's decode threads.
#include "core/compute/compute_pools.h"

namespace quillory {

// Resizes, then hands the foreground thread count to the RAW bridge as its decode thread
// limit; a bridge that cannot take it is only logged. Never fails.
void performance_mode_apply(ComputePools& pools, PerformanceMode mode);
void performance_mode_apply(PerformanceMode mode);

}  // namespace quillory
