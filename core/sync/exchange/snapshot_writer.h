#pragma once
// At most once a day, and only when something changed since the newest snapshot on the share,
// this computer publishes a copy of its catalogue reduced to the user's intent, from which a
// computer that has fallen behind the pruned segments can start again.
#include <cstdint>
#include <filesystem>

#include "core/base/result.h"
#include "core/library/library_error.h"
#include "core/sync/exchange/exchange.h"

namespace quillory {

inline constexpr std::uint64_t kSnapshotIntervalMs = 86'400'000;

// "snapshot-building.sqlite" beside the catalogue.
std::filesystem::path snapshot_building_path(const std::filesystem::path& catalogue_path);

// Success also when no snapshot was due. Blocks on the catalogue and the share.
Status<LibraryError> snapshot_write(const SyncSite& site);

}  // namespace quillory
