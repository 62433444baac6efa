#pragma once
// The pass over the paths other computers named: files they imported are indexed here once they
// are visible, files they purged are settled once they are gone here too. Every such path is
// text from another computer: a path that is not plain, or that leads through a link or out of
// the library, is refused (logged, counted, dequeued) and never touched.
#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/library/library_error.h"
#include "core/reconcile/reconcile_context.h"
#include "core/reconcile/reconcile_report.h"

namespace quillory {

// ShareUnreachable, with both queues untouched, when the library folder does not answer. With
// nothing to do the report is all zeros and no message is sent. Paths whose files have not
// arrived (or are not gone) yet stay queued. The report's removed and newly missing rows are
// added to the library's count of changes from other computers.
asio::awaitable<Result<ReconcileReport, LibraryError>> reconcile_queued_paths(ReconcileContext context);

}  // namespace quillory
