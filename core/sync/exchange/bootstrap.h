#pragma once
// A computer that has never read a segment of the library, or whose next segment of some device
// was pruned, starts again from the newest snapshot that covers what is still on the share; when
// that one does not load, the next older covering one is tried in the same pull. The pull then
// reads every device from the snapshot's read positions on.
#include "core/base/result.h"
#include "core/library/library_error.h"
#include "core/sync/exchange/bootstrap_choice.h"
#include "core/sync/exchange/sync_site.h"

namespace quillory {

// `lowest` and `highest`: the lowest and highest segment of every device folder that holds one.
// True when the catalogue was started from a snapshot; false when none was needed or none
// covers the share with claims that hold. Called by the pull under its reader lock; blocks on
// the share and the catalogue.
Result<bool, LibraryError> bootstrap_from_snapshot(const SyncSite& site, const SegmentMap& lowest,
                                                   const SegmentMap& highest);

}  // namespace quillory
