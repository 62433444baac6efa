#pragma once
// The core of every reconcile run: the catalogue rows in scope against the files listed on
// disk. Unchanged files are recognised by size and time without being read; changed files and
// files unknown by path are hashed; content found elsewhere keeps its asset (moved, renamed,
// restored from the trash); new content is indexed in place; rows whose file is gone are marked
// missing, never deleted, and only when the library folder answered just before.
#include <optional>
#include <vector>

#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/library/library_error.h"
#include "core/reconcile/disk_listing.h"
#include "core/reconcile/reconcile_context.h"
#include "core/reconcile/reconcile_report.h"
#include "core/reconcile/reconcile_rows.h"

namespace quillory {

// `folders`: the scope of a folder run (none for the whole library), so that content matching a
// row outside it leaves that row where it is when its file still exists. Sends `started` and
// `progress`; a failed statement ends the run with its error, keeping what was written.
asio::awaitable<Result<ReconcileReport, LibraryError>> reconcile_entries(
    const ReconcileContext& context, std::vector<AssetFileRow> rows, DiskListing listing,
    std::optional<std::vector<ReconcileFolder>> folders);

}  // namespace quillory
