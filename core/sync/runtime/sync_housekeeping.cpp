#include "core/sync/runtime/sync_housekeeping.h"

#include "core/derived/ml_pass.h"
#include "core/housekeeping/asset_repairs.h"
#include "core/housekeeping/media_types_backfill.h"
#include "core/library/library_paths.h"
#include "core/library/library_sql.h"
#include "core/sync/exchange/segment_files.h"
#include "core/sync/exchange/segment_reader.h"
#include "core/sync/exchange/snapshot_files.h"
#include "core/sync/exchange/snapshot_writer.h"
#include "core/sync/runtime/runtime.h"

namespace quillory {

namespace {

Result<std::uint64_t, LibraryError> snapshots_clean(const SyncSite& site) {
  auto connection = library_sql::check(site.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto version = store_catalog_version(**connection);
  if (!version) return make_unexpected(version.error());
  auto removed = snapshot_cleanup(*site.share, site.device, *version, site.clock.now(), snapshots_dir(site.root));
  if (!removed) return make_unexpected(LibraryError::io(snapshots_dir(site.root), removed.error()));
  return *removed;
}

template <class R>
void warn_failed(std::string_view message, const R& outcome) {
  if (!outcome) sync_warn(message, outcome.error());
}

}  // namespace


asio::awaitable<void> sync_housekeeping(std::shared_ptr<Library> library) {
  // An open that skipped its repairs (the folder did not answer) leaves them to the first run
  // that finds the link online.
  if (library->repairs_pending.exchange(false)) {
    co_await dimension_backfill(library->pool, library->root);
    co_await media_types_backfill_at_open(library);
  }
  co_await sync_pull_and_ingest(library);
  co_await derived_ingest_all(library);
  const auto snapshot = co_await sync_blocking(library, [](const SyncSite& site) { return snapshot_write(site); });
  warn_failed("op log: writing a snapshot failed", snapshot);
  const auto pruned = co_await sync_blocking(library, [](const SyncSite& site) { return prune_own_segments(site); });
  warn_failed("op log: pruning old segments failed", pruned);
  const auto cleaned = co_await sync_blocking(library, &snapshots_clean);
  warn_failed("op log: cleaning up old snapshots failed", cleaned);
  // Last and never at open: on a catalogue made before the stored places or camera texts these
  // go through every located asset, or read every asset's EXIF row, once (about a minute for a
  // million assets); meanwhile searches miss those places, and rules give the same answers by
  // reading the EXIF rows of unread assets themselves.
  co_await place_backfill(library->pool);
  co_await camera_text_repair(library->pool);
}

asio::awaitable<void> sync_housekeeping_if_online(std::shared_ptr<Library> library) {
  if (share_link_state(*library) != LinkState::Online) co_return;
  co_await sync_housekeeping(std::move(library));
}


asio::awaitable<Status<LibraryError>> sync_pull_and_ingest(std::shared_ptr<Library> library) {
  const auto pulled = co_await sync_blocking(library, [](const SyncSite& site) { return reader_pull_peers(site); });
  if (!pulled) {
    sync_warn("op log: reading the share failed", pulled.error());
    co_return make_unexpected(pulled.error());
  }
  // Another computer published results: take them over now rather than compute them again.
  if (pulled->artifact_ops == 0) co_return Status<LibraryError>{};
  co_await derived_ingest_all(std::move(library));
  co_return Status<LibraryError>{};
}

}  // namespace quillory
