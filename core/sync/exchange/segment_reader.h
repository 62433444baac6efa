#pragma once
// Brings every computer's published segments into this computer's catalogue: each device
// directory from its cursor on, strictly in number order, each segment in bounded catalogue
// transactions of which the first merges the clock and the last moves the cursor, then the
// pass over waiting operations.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/library/library_error.h"
#include "core/oplog/op.h"
#include "core/sync/exchange/exchange.h"

namespace quillory {

// A segment larger than this is another computer's fault, not a batch of ours: its device is
// passed by instead of the file being read into memory.
inline constexpr std::size_t kSegmentMaxBytes = 64ULL * 1024 * 1024;

// A segment is applied in slices of this much work, each in its own transaction, with the write
// lock left free for this long between two, so the user's own changes never wait long for it.
inline constexpr std::chrono::milliseconds kSegmentSliceBudget{30};
inline constexpr std::chrono::milliseconds kSegmentSliceGap{5};

struct SegmentRun {
  std::vector<std::uint64_t> sequences;  // cursor+1, cursor+2, ... without a hole
  bool more_beyond = false;              // numbers above the cursor that are not in the run
  bool operator==(const SegmentRun&) const = default;
};

// `sequences` ascending.
SegmentRun reader_contiguous_run(const std::vector<std::uint64_t>& sequences, std::uint64_t cursor);

struct PullReport {
  std::uint64_t segments = 0;
  std::uint64_t applied = 0;  // carried out, the pass over waiting operations included
  std::uint64_t waiting = 0;
  std::uint64_t skipped = 0;
  std::uint64_t undecodable_lines = 0;
  std::uint64_t gaps = 0;          // devices whose next segment is not visible yet
  std::uint64_t artifact_ops = 0;  // carried-out operations on derived keys: the caller ingests
  std::uint64_t devices_passed_by = 0;  // devices left for the next pull after a failed read
  bool bootstrapped = false;            // the catalogue started from a snapshot in this pull
  bool operator==(const PullReport&) const = default;
};

// One pull: first, when this computer cannot continue from its cursors, a start from a snapshot
// (a failed start is logged and the pull goes on from the cursors it has). Only the sync folder itself failing (the share not answering) is an error, Io with
// its path; a device directory or segment that cannot be read, is too large or is still being
// written is logged and that device waits for the next pull. Any failure (the catalogue refusing
// what was read, say) is kept in the site's pull failure until a pull succeeds. Blocks on the
// catalogue and the share: run it on a blocking thread.
Result<PullReport, LibraryError> reader_pull_peers(const SyncSite& site);

// The operation lines of one segment file that another computer (or this one) wrote.

struct DecodedSegment {
  std::vector<Op> ops;                  // in line order
  std::uint64_t undecodable_lines = 0;  // complete lines that were dropped
  // The part after the last line feed does not decode: the file is still being written (a share
  // that shows writes before they end), so the segment is not visible yet.
  bool torn = false;
};

// Blank lines are passed by. A line is dropped as undecodable when it does not decode, its stamp
// lies more than a day ahead of `now_ms`, or its stamp names another device than `folder_device`,
// the owner of the directory it was read from (logged: nobody else writes there).
DecodedSegment segment_lines_decode(std::string_view bytes, std::int64_t now_ms, const Uuid& folder_device);

}  // namespace quillory
