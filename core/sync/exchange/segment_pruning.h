#pragma once
// Each computer deletes old segments of its own directory: only those that a snapshot more than
// 30 days old already contains and that this computer has read back from the share itself. A
// computer that misses them later starts from a snapshot instead.
#include <cstdint>
#include <filesystem>

#include "core/base/io_error.h"
#include "core/base/result.h"
#include "core/library/library_error.h"
#include "core/sync/exchange/share_fs.h"
#include "core/sync/exchange/sync_site.h"

namespace quillory {

// Removes the segments numbered up to `bound`, always keeping the highest listed one, so that a
// listing of the directory still shows how far its numbering has gone. Returns how many went.
Result<std::uint64_t, IoError> prune_old_segments(const ShareFs& share, const std::filesystem::path& dir,
                                                  std::uint64_t bound);

// The housekeeping's prune step: the bound is the lesser of this computer's read position of its
// own directory and what the newest snapshot older than 30 days covers of it.
Result<std::uint64_t, LibraryError> prune_own_segments(const SyncSite& site);

}  // namespace quillory
