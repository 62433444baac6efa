/*
 * Tells background jobs whether to hold back, by reading the pools' budget again at each call, so
 * that a gate kept for long follows a later change of mode.
 */
#include "core/compute/background_gate.h"

namespace quillory {

BackgroundGate BackgroundGate::slot() {
  return BackgroundGate(compute_pools(), Flag::ParallelBackgroundJobs);
}

BackgroundGate BackgroundGate::activity() {
  return BackgroundGate(compute_pools(), Flag::BackgroundIgnoresActivity);
}

bool BackgroundGate::holds_back() const {
  const ComputeBudget budget = pools_->budget();
  return flag_ == Flag::ParallelBackgroundJobs ? !budget.parallel_background_jobs
                                               : !budget.background_ignores_activity;
}

}  // namespace quillory
