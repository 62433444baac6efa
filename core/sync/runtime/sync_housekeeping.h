#pragma once
// The passes of an open library's sync besides sending. The slow catch-all pass: the repairs an
// offline open skipped, a pull of other computers' operations, the ingest of the results they
// published, a snapshot when one is due, pruning of this computer's old segments, clean-up of
// its old snapshots and the stored camera texts of assets that lack them. Each step's failure
// is logged and the run goes on with the next; a run never fails.
#include <memory>

#include "core/compute/asio.h"
#include "core/library/library.h"

namespace quillory {

asio::awaitable<void> sync_housekeeping(std::shared_ptr<Library> library);

// The run the sync loop starts with: nothing at all unless the link is online when it begins.
asio::awaitable<void> sync_housekeeping_if_online(std::shared_ptr<Library> library);

// The pull that follows every sync scan and watch pass: other computers' operations into this
// catalogue, then, when they announced published artifacts, the ingest of every kind. Its
// failures are logged ("op log: reading the share failed", "op log: ingesting artifacts
// failed"); a failed pull is also returned, for a caller that answers the user.
asio::awaitable<Status<LibraryError>> sync_pull_and_ingest(std::shared_ptr<Library> library);

}  // namespace quillory
