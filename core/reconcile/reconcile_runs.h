#pragma once
// The reconcile module keeps the catalogue true to the library folder: rows against the files on
// disk, moved and renamed content kept with its asset, new files indexed in place, and the paths
// other computers named settled. It uses library, oplog, assets, hash, decode and import.
//
// The reconcile runs that keep the catalogue true to the library folder:
//
// - reconcile_library: every row against every file below the root, then the paths that other
//   computers added and removed are settled (the whole tree has just been looked at);
// - reconcile_folders: the rows and files of a list of folders (each with everything below it,
//   or with its own files only); the queues of other computers' paths stay as they are;
// - reconcile_queued_paths (queued_paths.h): only the paths other computers named.
//
// Each sends `scanning` first and `finished` with its report last (no `finished` when it fails).
// The library folder must answer at the start (ShareUnreachable otherwise, with nothing read or
// written), and again before anything is marked missing (the report says `cancelled` otherwise).
// A raised cancel flag stops a run before its next new file; the report then says `cancelled`.
// A run takes no lock: one library job at a time is its caller's rule.
#include <vector>

#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/library/library_error.h"
#include "core/reconcile/disk_listing.h"
#include "core/reconcile/reconcile_context.h"
#include "core/reconcile/reconcile_report.h"

namespace quillory {

asio::awaitable<Result<ReconcileReport, LibraryError>> reconcile_library(ReconcileContext context);

// Folder paths that are not plain relative paths ("..", hidden names) are left out.
asio::awaitable<Result<ReconcileReport, LibraryError>> reconcile_folders(ReconcileContext context,
                                                                         std::vector<ReconcileFolder> folders);

}  // namespace quillory
