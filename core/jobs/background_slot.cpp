#include "core/jobs/background_slot.h"

#include "core/compute/race.h"
#include "core/compute/runtime.h"

namespace quillory {
namespace {

asio::awaitable<void> until_cancelled(CancelFlag cancel) {
  while (!cancel->load()) co_await sleep_for(kYieldCheckInterval);
}

}  // namespace

asio::awaitable<SlotTurn> background_slot_acquire(BackgroundSlot& slot, CancelFlag cancel) {
  if (!slot.gate_.holds_back()) co_return SlotTurn{};
  asio::awaitable<SemaphorePermit> permit = slot.permits_.acquire();
  asio::awaitable<void> cancelled = until_cancelled(std::move(cancel));
  auto first = co_await race(std::move(permit), std::move(cancelled));
  if (first.index() == 1) co_return SlotTurn{std::nullopt, true};
  co_return SlotTurn{std::move(std::get<0>(first)), false};
}

asio::awaitable<std::optional<SlotTurn>> background_job_begin(BackgroundSlot& slot,
                                                              const BackgroundActivity& activity,
                                                              CancelFlag cancel) {
  SlotTurn turn = co_await background_slot_acquire(slot, cancel);
  if (turn.cancelled) co_return std::nullopt;
  asio::awaitable<bool> yielding = background_yield_wait(activity, std::move(cancel));
  const bool yielded = co_await std::move(yielding);
  if (!yielded) co_return std::nullopt;
  co_return std::move(turn);
}

}  // namespace quillory
