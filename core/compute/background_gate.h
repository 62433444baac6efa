#pragma once
// The two gates of background yielding: each answers true while the light profile is in force,
// so that background jobs queue for the background slot and pause for the user's activity.
#include "core/compute/compute_pools.h"

namespace quillory {

class BackgroundGate {
 public:
  enum class Flag { ParallelBackgroundJobs, BackgroundIgnoresActivity };

  // The gate of the background slot and the gate of the activity pause, on the process's pools.
  static BackgroundGate slot();
  static BackgroundGate activity();

  BackgroundGate(const ComputePools& pools, Flag flag) : pools_(&pools), flag_(flag) {}

  // True while background jobs must hold back: the negation of the flag it reads.
  bool holds_back() const;

 private:
  const ComputePools* pools_;
  Flag flag_;
};

}  // namespace quillory
