#include "core/sync/exchange/segment_pruning.h"

#include <algorithm>

#include "core/library/library_paths.h"
#include "core/oplog/store.h"
#include "core/sync/exchange/segment_files.h"
#include "core/sync/exchange/segment_name.h"
#include "core/sync/exchange/snapshot_cleanup.h"
#include "core/sync/exchange/snapshot_files.h"

namespace quillory {

Result<std::uint64_t, IoError> prune_old_segments(const ShareFs& share, const std::filesystem::path& dir,
                                                  std::uint64_t bound) {
  auto listed = journal_segment_list(share, dir);
  if (!listed) return make_unexpected(listed.error());
  if (listed->empty()) return 0;
  bound = std::min(bound, listed->back() - 1);
  std::uint64_t removed = 0;
  for (const auto sequence : *listed) {
    if (sequence > bound) break;
    if (auto gone = share.remove(dir / segment_file_name(sequence)); !gone) return make_unexpected(gone.error());
    ++removed;
  }
  return removed;
}

Result<std::uint64_t, LibraryError> prune_own_segments(const SyncSite& site) {
  const auto dir = snapshots_dir(site.root);
  const auto now = static_cast<std::uint64_t>(std::max<std::int64_t>(site.clock.now(), 0));
  auto listed = snapshot_list(*site.share, dir);
  if (!listed) return make_unexpected(LibraryError::io(dir, listed.error()));
  const auto covering = std::find_if(listed->rbegin(), listed->rend(), [&](const Hlc& hlc) {
    return now > hlc.wall_ms && now - hlc.wall_ms > kSnapshotAgeLimitMs;
  });
  if (covering == listed->rend()) return 0;
  auto vector = snapshot_vector_read(*site.share, dir, *covering);
  if (!vector) return make_unexpected(LibraryError::io(dir, vector.error()));
  if (!*vector) return 0;

  auto connection = site.pool.acquire();
  if (!connection) return make_unexpected(LibraryError(connection.error()));
  auto version = store_catalog_version(**connection);
  if (!version) return make_unexpected(version.error());
  if ((*vector)->catalog_version != *version) return 0;
  auto cursor = store_cursor_get(**connection, site.device);
  if (!cursor) return make_unexpected(cursor.error());
  const auto entry = (*vector)->devices.find(site.device);
  const std::uint64_t covered = entry == (*vector)->devices.end() ? 0 : entry->second;
  const auto own = device_sync_dir(site.root, site.device);
  auto pruned = prune_old_segments(*site.share, own, std::min(cursor->value_or(0), covered));
  if (!pruned) return make_unexpected(LibraryError::io(own, pruned.error()));
  return *pruned;
}

}  // namespace quillory
