#include "mlrt/model_cache.h"

#include "core/compute/compute_pools.h"

namespace quillory {

SessionThreading scan_session_threading() {
  return SessionThreading{compute_pools_read().budget().scan_ml_threads, false};
}

SessionThreading interactive_session_threading() {
  return SessionThreading{compute_pools_read().budget().interactive_ml_threads, true};
}

}  // namespace quillory
