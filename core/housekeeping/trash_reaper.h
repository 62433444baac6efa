#pragma once
// The trash reaper: at most once a day, and only while the library folder answers, assets that
// have been in the trash for more than 30 days are purged for good.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/library/library_error.h"

namespace quillory {

struct Library;

inline constexpr std::string_view kReaperLastRunKey = "reaper.last_run_unix_ms";
inline constexpr std::int64_t kReaperIntervalMs = 86'400'000;   // 24 hours
inline constexpr std::int64_t kTrashRetentionMs = 2'592'000'000;  // 30 days

// The number of assets handed to the purge, or none when the last run is less than a day old or
// the folder does not answer (the run is then not recorded, so the next call tries again).
asio::awaitable<Result<std::optional<std::uint64_t>, LibraryError>> trash_reaper_run_if_due(
    std::shared_ptr<Library> library, std::int64_t now_ms);

}  // namespace quillory
