#pragma once
// Each computer removes its own old snapshots, keeping the three newest, the newest usable one
// older than 30 days and the oldest usable one of the last 30 days, so that lagging computers
// and segment pruning still find one that covers them.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/base/io_error.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/oplog/hlc.h"
#include "core/sync/exchange/share_fs.h"

namespace quillory {

inline constexpr std::size_t kSnapshotsKeptNewest = 3;
inline constexpr std::uint64_t kSnapshotAgeLimitMs = 2'592'000'000ULL;

struct SnapshotCandidate {
  std::optional<std::int64_t> catalog_version;  // none without a readable vector
  Hlc hlc;
};

// The stamps to delete, newest first. Usable: a vector of the catalogue version `version`.
std::vector<Hlc> snapshot_keep_select(std::vector<SnapshotCandidate> candidates, std::int64_t version,
                                      std::int64_t now_ms);

// Deletes this computer's snapshots that the keep rule lets go (vector first, then database)
// and its databases left without a vector; other computers' files are never touched. Returns the
// number of snapshots deleted.
Result<std::uint64_t, IoError> snapshot_cleanup(const ShareFs& share, const Uuid& device, std::int64_t version,
                                                std::int64_t now_ms, const std::filesystem::path& dir);

}  // namespace quillory
