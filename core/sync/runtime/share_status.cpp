#include "core/sync/runtime/share_status.h"

#include "core/oplog/store.h"
#include "core/library/volume_probe.h"

namespace quillory {

Result<ShareStatus, LibraryError> share_status_read(const Library& library) {
  ShareStatus status;
  status.on_network_volume = library.on_network_volume();
  status.link = share_link_state(library);
  auto connection = library.pool.acquire();
  if (!connection) return make_unexpected(LibraryError(connection.error()));
  auto outbox = store_outbox_stats(**connection);
  if (!outbox) return make_unexpected(outbox.error());
  status.waiting_changes = outbox->count;
  const std::int64_t synced = library.last_sync_ms.load();
  if (synced > 0) status.synced_at_ms = static_cast<std::uint64_t>(synced);
  status.remote_changes = library.counters.remote_ops_applied.load();
  return status;
}

Json share_status_json(const ShareStatus& status) {
  Json out = Json::object();
  out["volume_kind"] = volume_kind_text(status.on_network_volume ? VolumeKind::Network : VolumeKind::Local);
  out["link"] = link_state_text(status.link);
  out["waiting_changes"] = status.waiting_changes;
  out["synced_at_ms"] = status.synced_at_ms ? Json(*status.synced_at_ms) : Json(nullptr);
  out["remote_changes"] = status.remote_changes;
  return out;
}

}  // namespace quillory
