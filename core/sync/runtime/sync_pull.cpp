#include "core/sync/runtime/sync_pull.h"

#include "core/derived/ml_pass.h"
#include "core/sync/exchange/segment_reader.h"
#include "core/sync/runtime/sync_blocking.h"
#include "core/sync/runtime/sync_log.h"

namespace quillory {

QUILLORY_ASIO_FRAMES_BEGIN
asio::awaitable<void> sync_pull_and_ingest(std::shared_ptr<Library> library) {
  const auto pulled = co_await sync_blocking(library, [](const SyncSite& site) { return reader_pull_peers(site); });
  if (!pulled) {
    sync_warn("op log: reading the share failed", pulled.error());
    co_return;
  }
  // Another computer published results: take them over now rather than compute them again.
  if (pulled->artifact_ops == 0) co_return;
  auto ingest = derived_ingest_all(std::move(library));
  co_await std::move(ingest);
}
QUILLORY_ASIO_FRAMES_END

}  // namespace quillory
