#pragma once
// Segment directories of the sync folder: one per computer, named by its device id, holding its
// numbered segments. Only the computer itself writes into its directory; the others only read.
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/base/io_error.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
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

}  // namespace quillory
