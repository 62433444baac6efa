#include "core/decode/performance_mode_apply.h"

#include "core/compute/compute_pools.h"
#include "core/decode/rawlink_loader.h"
#include "core/observability/log.h"

namespace quillory {

void performance_mode_apply(ComputePools& pools, PerformanceMode mode) {
  pools.resize(mode);
  const unsigned decode_threads = pools.budget().foreground_threads;
  auto handed = rawlink_set_thread_limit(decode_threads);
  if (!handed) {
    log_info("quillory::compute", "the RAW bridge keeps its own thread count",
             {{"error", handed.error()}});
  }
}

void performance_mode_apply(PerformanceMode mode) { performance_mode_apply(compute_pools(), mode); }

}  // namespace quillory
