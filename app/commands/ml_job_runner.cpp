#include "app/commands/ml_job_runner.h"

#include <chrono>
#include <optional>
#include <variant>

#include "app/state/library_state.h"
#include "core/base/json_io.h"
#include "core/base/saturating.h"
#include "core/compute/runtime.h"
#include "core/jobs/background_slot.h"
#include "core/library/library.h"

namespace quillory {

namespace {

constexpr std::chrono::seconds kShareWatchInterval{2};

// Waits until the library folder answers again: false when cancelled or when another library
// was installed meanwhile.
asio::awaitable<bool> share_watch(const LibraryState& state, const Library& library, const CancelFlag& cancel) {
  const std::uint64_t generation = state.generation();
  for (;;) {
    co_await sleep_for(kShareWatchInterval);
    if (cancel->load() || state.generation() != generation) co_return false;
    const bool answered = co_await share_link_probe(library);
    if (answered) co_return true;
  }
}

}  // namespace


asio::awaitable<Result<std::uint32_t, std::string>> ml_job_run(LibraryState& state, std::shared_ptr<Library> library,
                                                               JobKind kind, MlPass pass) {
  if (!state.background_slot() || !state.background_activity()) {
    co_return make_unexpected(std::string("the background activity is not set up"));
  }
  const CancelFlag cancel = state.cancel_flag_take(kind);
  std::uint32_t total = 0;
  bool repetition = false;
  for (;;) {
    std::optional<SlotTurn> turn = co_await background_job_begin(*state.background_slot(), *state.background_activity(), cancel);
    if (!turn) co_return total;

    auto admitted = co_await ml_lease_acquire(*library, cancel);
    bool lost = false;
    if (!admitted) {
      const bool folder_gone = repetition && !co_await share_link_probe(*library);
      if (!folder_gone) co_return make_unexpected(admitted.error().message());
      lost = true;
    } else if (std::holds_alternative<LeaseHolder>(*admitted)) {
      co_return total;
    } else {
      MlJobGuard guard = std::get<MlJobGuard>(std::move(*admitted));
      auto ran = co_await pass(guard, cancel);
      lost = guard.stopped();
      co_await ml_lease_release(std::move(guard));
      if (!ran) co_return make_unexpected(std::move(ran.error()));
      total = saturating_add(total, *ran);
    }
    turn.reset();
    if (!lost) co_return total;

    cancel->store(false);
    asio::awaitable<bool> watching = share_watch(state, *library, cancel);
    const bool answered = co_await std::move(watching);
    if (!answered) co_return total;
    repetition = true;
  }
}


std::string ml_running_elsewhere_error(const std::string& device) {
  Json error = Json::object();
  error["code"] = "ml_running_elsewhere";
  error["device"] = device;
  return json_write_compact(error);
}

}  // namespace quillory
