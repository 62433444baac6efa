#pragma once
// Settling the paths whose files other computers purged: once a path's file is gone here too,
// the asset the other computer deleted goes from this catalogue, and a live row of this
// computer at that path is only marked missing (its user did not trash it).
#include <vector>

#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/library/library.h"
#include "core/library/library_error.h"
#include "core/oplog/store.h"
#include "core/reconcile/reconcile_report.h"

namespace quillory {

struct RemovedPathsChecked {
  std::vector<RemovedPath> absent;   // nothing is there any more, in the given order
  std::vector<RemovedPath> refused;  // not plain paths, or leading through a link: never looked at
};

// On the blocking pool. A path whose look fails is neither absent nor refused: it waits.
asio::awaitable<Result<RemovedPathsChecked, LibraryError>> removed_paths_filter_absent(const Library& library,
                                                                                      std::vector<RemovedPath> entries);

// False, with nothing changed, when the library folder does not answer; otherwise every entry
// is looked at and then dequeued, whatever it found. A row imported or trashed here after the
// delete (by the delete's clock) stays; a trashed row of the deleted content goes with its
// dependent rows (no file is touched, nothing is journaled: the deleting computer journaled it).
asio::awaitable<Result<bool, LibraryError>> removed_paths_settle(const Library& library,
                                                                 const std::vector<RemovedPath>& absent,
                                                                 ReconcileReport& report);

// One "op log: refused a removed path another device named" warning per path, and each
// dequeued.
Status<LibraryError> removed_paths_refuse(const Library& library, const std::vector<RemovedPath>& refused);

}  // namespace quillory
