#pragma once
// In the light profile background jobs run one at a time: each holds the single permit of the
// background slot while it runs. In the full profile the slot gives no permit and holds nobody.
#include <optional>

#include "core/compute/async_semaphore.h"
#include "core/compute/compute_pools.h"
#include "core/jobs/background_activity.h"
#include "core/jobs/cancel_flag.h"

namespace quillory {

// The slot's answer: the permit, no permit (the slot is switched off), or cancelled.
struct SlotTurn {
  std::optional<SemaphorePermit> permit;
  bool cancelled = false;
};

class BackgroundSlot {
 public:
  explicit BackgroundSlot(BackgroundGate gate) : gate_(gate) {}
  BackgroundSlot(const BackgroundSlot&) = delete;
  BackgroundSlot& operator=(const BackgroundSlot&) = delete;

 private:
  friend asio::awaitable<SlotTurn> background_slot_acquire(BackgroundSlot& slot, CancelFlag cancel);

  BackgroundGate gate_;
  AsyncSemaphore permits_{1};
};

// Waits for the permit, or gives up within 250 ms of the cancel flag being set. The slot must
// outlive the permit.
asio::awaitable<SlotTurn> background_slot_acquire(BackgroundSlot& slot, CancelFlag cancel);

// A background job's start: its turn in the slot, then the yield to the user. The permit to
// hold while the job runs (none in the full profile), or none at all when it was cancelled
// meanwhile (a permit taken is given back).
asio::awaitable<std::optional<SlotTurn>> background_job_begin(BackgroundSlot& slot,
                                                              const BackgroundActivity& activity,
                                                              CancelFlag cancel);

}  // namespace quillory
