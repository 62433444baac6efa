#pragma once
// Starting this computer's catalogue again from one snapshot: the snapshot on the share is
// opened untrusted and checked, copied to a local loading copy, and in one transaction the
// replicated tables are replaced from it, the cursors set to its vector, the clock moved past
// it and this computer's unsent operations applied again. The asset and face states it brings
// wait in `sync_pending` for the pull's pass over waiting operations, which runs in short
// transactions: carried out inside this one, a large library's would keep every other writer
// out for seconds.
// Tables that belong to this computer alone (assets, faces, the search index, the outbox...)
// are kept.
#include <filesystem>
#include <string>

#include "core/base/result.h"
#include "core/library/library_error.h"
#include "core/oplog/hlc.h"
#include "core/sync/exchange/bootstrap.h"
#include "core/sync/exchange/exchange.h"

namespace quillory {

// "snapshot-loading.sqlite" beside the catalogue.
std::filesystem::path snapshot_loading_path(const std::filesystem::path& catalogue_path);
// The clock key and ".sqlite".
std::string snapshot_db_file_name(const Hlc& hlc);

struct SnapshotLoadFailure {
  LibraryError error;
  // Nothing of the catalogue was replaced, so another snapshot may still be tried.
  bool catalogue_unchanged = true;
};

// The caller holds the pull's reader lock and the catalogue's local-copy lock. Blocks on the
// share and the catalogue.
Status<SnapshotLoadFailure> snapshot_load(const SyncSite& site, const SnapshotEntry& entry);

}  // namespace quillory
