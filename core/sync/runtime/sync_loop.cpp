#include "core/sync/runtime/sync_loop.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "core/compute/race.h"
#include "core/compute/runtime.h"
#include "core/observability/log.h"
#include "core/oplog/store.h"
#include "core/sync/exchange/outbox_writer.h"
#include "core/sync/runtime/runtime.h"
#include "core/sync/runtime/share_poll.h"
#include "core/sync/runtime/sync_decisions.h"
#include "core/sync/runtime/sync_housekeeping.h"

namespace quillory {

namespace {

using Signal = std::monostate;

// The running loop of each catalogue: its stop, and a channel that closes when it has ended.
struct RunningLoop {
  ChannelSender<Signal> stop;
  std::shared_ptr<ChannelReceiver<Signal>> ended;
};

class LoopRegistry {
 public:
  // Registers the new loop and hands back the one it replaces, which the caller stops.
  std::optional<RunningLoop> replace(const std::filesystem::path& catalogue, RunningLoop loop) {
    std::lock_guard guard(mutex_);
    auto [slot, inserted] = loops_.try_emplace(catalogue.lexically_normal().native(), loop);
    if (inserted) return std::nullopt;
    return std::exchange(slot->second, std::move(loop));
  }

 private:
  std::mutex mutex_;
  std::map<std::string, RunningLoop> loops_;
};

LoopRegistry& loop_registry() {
  static LoopRegistry registry;
  return registry;
}

constexpr std::chrono::seconds kHousekeepingStopWait{3};

struct LoopState {
  std::shared_ptr<Library> library;
  std::optional<Task<void>> housekeeping;
  SteadyTime next_housekeeping{};
  std::optional<SteadyTime> retry_not_before;
  bool was_online = false;
};


asio::awaitable<void> flush_if_due(LoopState& loop) {
  auto stats = co_await sync_blocking(loop.library, &sync_outbox_stats);
  if (!stats) {
    sync_warn("op log: flush failed, ops stay in the outbox", stats.error());
    loop.retry_not_before = std::chrono::steady_clock::now() + kFlushRetryDelay;
    co_return;
  }
  const FlushInputs inputs{static_cast<std::int64_t>(std::min<std::uint64_t>(stats->count, INT64_MAX)),
                           static_cast<std::int64_t>(std::min<std::uint64_t>(stats->newest_ms.value_or(0), INT64_MAX)),
                           loop.library->clock->now(), std::chrono::steady_clock::now(), loop.retry_not_before};
  if (!flush_due(inputs)) co_return;
  auto flushed = co_await sync_blocking(loop.library, [](const SyncSite& site) { return writer_flush_outbox(site); });
  if (!flushed) {
    sync_warn("op log: flush failed, ops stay in the outbox", flushed.error());
    loop.retry_not_before = std::chrono::steady_clock::now() + kFlushRetryDelay;
  }
}

void housekeeping_schedule(LoopState& loop) {
  const SteadyTime now = std::chrono::steady_clock::now();
  if (!housekeeping_due(!loop.housekeeping || loop.housekeeping->is_finished(), now, loop.next_housekeeping)) return;
  loop.housekeeping.emplace(spawn(sync_housekeeping(loop.library)));
  loop.next_housekeeping = now + kHousekeepingPeriod;
}

asio::awaitable<void> last_flush(const std::shared_ptr<Library>& library) {
  const LinkState state = share_link_state(*library);
  if (state != LinkState::Online && state != LinkState::Draining) co_return;
  auto flushed = co_await sync_blocking(library, [](const SyncSite& site) { return writer_flush_outbox(site); });
  if (!flushed) sync_warn("op log: the last flush failed, ops stay in the outbox", flushed.error());
}

asio::awaitable<void> sync_flush_loop(std::shared_ptr<Library> library, ChannelReceiver<Signal> stop,
                                      std::shared_ptr<ChannelReceiver<Signal>> previous_ended,
                                      ChannelSender<Signal> ended) {
  // The catalogue's earlier loop was told to stop; its last flush comes before anything of ours.
  if (previous_ended) co_await previous_ended->ready();
  previous_ended.reset();

  // Every library is polled, not only one on a network volume: a library on a local disk is
  // shared too (a folder another program keeps in step, or two users of one computer), and
  // without the poll other computers' changes would arrive only with the hourly housekeeping.
  Task<void> poll = spawn(share_poll_loop(library));
  LoopState loop;
  loop.library = library;
  loop.was_online = share_link_state(*library) == LinkState::Online;
  loop.housekeeping.emplace(spawn(sync_housekeeping_if_online(library)));
  loop.next_housekeeping = std::chrono::steady_clock::now() + kHousekeepingPeriod;

  for (;;) {
    co_await race(stop.ready(), sleep_for(kSyncLoopTick));
    if (stop.try_receive()) break;
    const bool previously_online = loop.was_online;
    loop.was_online = share_link_state(*library) == LinkState::Online;
    if (!loop.was_online) continue;
    if (!previously_online) loop.next_housekeeping = std::chrono::steady_clock::now();
    co_await flush_if_due(loop);
    housekeeping_schedule(loop);
  }

  poll.cancel();
  // Housekeeping under way ends its steps rather than outlive the loop (at exit, the process's
  // statics with it); one that takes longer is told to stop at its next wait.
  if (loop.housekeeping && !loop.housekeeping->is_finished()) {
    auto ended_in_time = co_await with_timeout(kHousekeepingStopWait, loop.housekeeping->join());
    if (!ended_in_time) loop.housekeeping->cancel();
  }
  co_await last_flush(library);
  (void)ended;  // closes the ended channel when the frame goes, after the last flush
}


}  // namespace

SyncLoopHandle sync_loop_start(std::shared_ptr<Library> library) {
  auto [stop_sender, stop_receiver] = bounded_channel<Signal>(1);
  auto [ended_sender, ended_receiver] = bounded_channel<Signal>(1);
  std::optional<RunningLoop> previous = loop_registry().replace(
      catalog_db_path(*library),
      RunningLoop{stop_sender, std::make_shared<ChannelReceiver<Signal>>(std::move(ended_receiver))});
  std::shared_ptr<ChannelReceiver<Signal>> previous_ended;
  if (previous) {
    (void)previous->stop.try_send(Signal{});
    previous_ended = std::move(previous->ended);
  }
  Task<void> task = spawn(sync_flush_loop(std::move(library), std::move(stop_receiver), std::move(previous_ended),
                                          std::move(ended_sender)));
  return SyncLoopHandle{std::move(stop_sender), std::move(task)};
}

}  // namespace quillory
