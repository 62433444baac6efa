#pragma once
// Segment directories of the sync folder: one per computer, named by its device id, holding its
// numbered segments. Only the computer itself writes into its directory; the others only read.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/io_error.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/library/library_error.h"
#include "core/sync/exchange/exchange.h"
#include "core/sync/exchange/share_fs.h"

namespace quillory {

// The ascending numbers of the segments in `dir` (a number spelt twice stays twice); empty when
// `dir` does not exist.
Result<std::vector<std::uint64_t>, IoError> journal_segment_list(const ShareFs& share,
                                                                 const std::filesystem::path& dir);

// Publishes `bytes` as a new segment numbered above both the highest listed one and
// `published_before` (the highest number this computer has ever published there, which a
// stale listing or pruning may hide). Returns the number used.
Result<std::uint64_t, IoError> journal_segment_write_next(const ShareFs& share, const std::filesystem::path& dir,
                                                          std::string_view bytes, std::uint64_t published_before);

struct DeviceDir {
  std::filesystem::path path;
  Uuid device;
  std::vector<std::uint64_t> sequences;  // ascending
};

// Every directory of the sync folder named by a device id, in listing order, this computer's
// own included. A missing folder scans as empty; a device directory that cannot be listed is
// left out of this scan with a warning, so one bad directory does not stop the others.
Result<std::vector<DeviceDir>, IoError> sync_dir_scan(const ShareFs& share, const std::filesystem::path& sync_folder);

// Names of segment files: the sequence number zero-padded to ten digits and ".ops.ndjson".

inline constexpr std::size_t kSegmentNameDigits = 10;
inline constexpr std::string_view kSegmentSuffix = ".ops.ndjson";

// "0000000042.ops.ndjson"; a number of more digits is written in full.
std::string segment_file_name(std::uint64_t sequence);

// The number of a segment name: at least ten ASCII digits (leading zeros allowed) whose value
// fits 64 bits, then the suffix in exactly these bytes. Every other name is no segment.
std::optional<std::uint64_t> segment_name_parse(std::string_view name);

// Each computer deletes old segments of its own directory: only those that a snapshot more than
// 30 days old already contains and that this computer has read back from the share itself. A
// computer that misses them later starts from a snapshot instead.

// Removes the segments numbered up to `bound`, always keeping the highest listed one, so that a
// listing of the directory still shows how far its numbering has gone. Returns how many went.
Result<std::uint64_t, IoError> prune_old_segments(const ShareFs& share, const std::filesystem::path& dir,
                                                  std::uint64_t bound);

// The housekeeping's prune step: the bound is the lesser of this computer's read position of its
// own directory and what the newest snapshot older than 30 days covers of it.
Result<std::uint64_t, LibraryError> prune_own_segments(const SyncSite& site);

}  // namespace quillory
