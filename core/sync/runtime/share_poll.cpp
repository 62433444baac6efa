#include "core/sync/runtime/share_poll.h"

#include <chrono>
#include <optional>

#include "core/base/path_text.h"
#include "core/compute/runtime.h"
#include "core/library/device_settings.h"
#include "core/library/library_sql.h"
#include "core/library/volume_probe.h"
#include "core/observability/log.h"
#include "core/oplog/store.h"
#include "core/sync/exchange/outbox_writer.h"
#include "core/sync/exchange/segment_reader.h"
#include "core/sync/runtime/runtime.h"
#include "core/sync/runtime/sync_decisions.h"

namespace quillory {

namespace {

constexpr auto kPollTick = std::chrono::milliseconds(500);
constexpr std::string_view kShareSilentText = "the library folder does not answer";

void share_unanswered(Library& library) {
  library.share_failure.record(std::string(kShareSilentText));
  share_link_mark_unanswered(library);
}

std::int64_t distance(std::int64_t a, std::int64_t b) { return a > b ? a - b : b - a; }

// While draining, what waits goes out first; then the pull.
Status<LibraryError> exchange(const SyncSite& site, bool draining) {
  if (draining) {
    if (auto flushed = writer_flush_outbox(site); !flushed) return make_unexpected(flushed.error());
  }
  if (auto pulled = reader_pull_peers(site); !pulled) return make_unexpected(pulled.error());
  return {};
}


// The last caught-up sync is now; the device setting follows at most once a minute.
void share_status_keep_synced_at(Library& library, std::int64_t now_ms) {
  library.last_sync_ms = now_ms;
  const std::int64_t saved = library.last_sync_saved_ms.load();
  if (saved != 0 && distance(now_ms, saved) < kSyncedAtSaveIntervalMs) return;
  library.last_sync_saved_ms = now_ms;
  if (auto set = device_setting_set(*library.device_settings, "sync.synced_at_ms", Json(now_ms)); !set) {
    sync_warn("op log: could not keep the time of the last sync", set.error());
  }
}

}  // namespace


asio::awaitable<void> share_poll_step(std::shared_ptr<Library> library) {
  const bool answers = co_await share_link_probe(*library);
  if (!answers) {
    share_unanswered(*library);
    co_return;
  }
  share_link_mark_answered(*library, false);
  const bool draining = share_link_state(*library) != LinkState::Online;
  auto exchange_here = [draining](const SyncSite& site) { return exchange(site, draining); };
  auto exchanged = co_await sync_blocking(library, std::move(exchange_here));
  if (!exchanged) {
    const LibraryError& error = exchanged.error();
    if (error.kind == LibraryErrorKind::Io) {
      log_warn(kSyncLogTarget, "op log: the share stopped answering",
               {{"path", path_text(error.path)}, {"source", error.source}});
      library->share_failure.record(error.message());
      share_link_mark_unanswered(*library);
    } else {
      sync_warn("op log: a poll of the share failed", error);
    }
    co_return;
  }
  library->share_failure.record(std::nullopt);
  auto stats = co_await sync_blocking(library, &sync_outbox_stats);
  if (!stats) {
    sync_warn("op log: reading the outbox failed", stats.error());
    co_return;
  }
  share_link_mark_answered(*library, stats->count == 0);
  if (stats->count == 0) share_status_keep_synced_at(*library, library->clock->now());
}

asio::awaitable<void> share_poll_loop(std::shared_ptr<Library> library) {
  std::int64_t last = library->clock->now();
  bool forced = share_link_state(*library) != LinkState::Online;
  std::optional<Task<void>> step;
  for (;;) {
    co_await sleep_for(kPollTick);
    const std::int64_t now = library->clock->now();
    if (!poll_step_due(forced, now, last)) continue;
    last = now;
    forced = false;
    if (!step || step->is_finished()) {
      step.emplace(spawn(share_poll_step(library)));
      continue;
    }
    // The last step hangs on the share: probe here, so that the link still goes unanswered
    // and then offline.
    const bool answers = co_await share_link_probe(*library);
    if (!answers) share_unanswered(*library);
  }
}


Result<ShareStatus, LibraryError> share_status_read(const Library& library) {
  ShareStatus status;
  status.on_network_volume = library.on_network_volume();
  status.link = share_link_state(library);
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto outbox = store_outbox_stats(**connection);
  if (!outbox) return make_unexpected(outbox.error());
  status.waiting_changes = outbox->count;
  const std::int64_t synced = library.last_sync_ms.load();
  if (synced > 0) status.synced_at_ms = static_cast<std::uint64_t>(synced);
  status.remote_changes = library.counters.remote_ops_applied.load();
  status.pull_error = library.pull_failure.read();
  status.scan_error = library.scan_failure.read();
  status.share_error = library.share_failure.read();
  return status;
}

Json share_status_json(const ShareStatus& status) {
  Json out = Json::object();
  out["volume_kind"] = volume_kind_text(status.on_network_volume ? VolumeKind::Network : VolumeKind::Local);
  out["link"] = link_state_text(status.link);
  out["waiting_changes"] = status.waiting_changes;
  out["synced_at_ms"] = status.synced_at_ms ? Json(*status.synced_at_ms) : Json(nullptr);
  out["remote_changes"] = status.remote_changes;
  out["pull_error"] = status.pull_error ? Json(*status.pull_error) : Json(nullptr);
  out["scan_error"] = status.scan_error ? Json(*status.scan_error) : Json(nullptr);
  out["share_error"] = status.share_error ? Json(*status.share_error) : Json(nullptr);
  return out;
}

}  // namespace quillory
