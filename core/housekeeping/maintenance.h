#pragma once
// Housekeeping of an open library, run when the interface asks (as a rule only when due): the
// maintenance pass checks and compacts this computer's catalogue and removes subject masks and
// face crops that nothing uses any more. The times of the last runs are device settings, so
// each computer keeps its own schedule.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/content_hash.h"
#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/compute/asio.h"

namespace quillory {

struct Library;
class DeviceSettings;

inline constexpr std::string_view kMaintenanceLastRunKey = "maintenance.last_run_unix_ms";
inline constexpr std::string_view kMaintenanceIntegrityKey = "maintenance.last_integrity_ok";
inline constexpr std::int64_t kMaintenanceIntervalMs = 604'800'000;  // 7 days

// A stored time counts only when it is an integer within the signed 64-bit range.
std::optional<std::int64_t> housekeeping_time_read(const DeviceSettings& settings, std::string_view key);
// Due without a last run, or once `interval_ms` has passed since it; a last run in the future
// is not due.
bool housekeeping_due(std::optional<std::int64_t> last_run_ms, std::int64_t now_ms, std::int64_t interval_ms);
// The time a housekeeping command starts: the library's clock, never before 1970.
std::int64_t housekeeping_now(const Library& library);

struct MaintenanceStatus {
  std::optional<std::int64_t> last_run_unix_ms;
  std::optional<bool> integrity_ok;
  bool operator==(const MaintenanceStatus&) const = default;
};

// {"last_run_unix_ms", "integrity_ok"}, nulls for none.
Json maintenance_status_json(const MaintenanceStatus& status);
// {"integrity_ok"}.
Json maintenance_result_json(bool integrity_ok);

MaintenanceStatus maintenance_status_read(const Library& library);

// The pass started at `started_ms`: the integrity result, or the text of the failure that ended
// it. Only a completed pass records its time and result.
asio::awaitable<Result<bool, std::string>> maintenance_pass(std::shared_ptr<Library> library,
                                                            std::int64_t started_ms);
// None when the last pass is less than 7 days old.
asio::awaitable<Result<std::optional<bool>, std::string>> maintenance_run_if_due(std::shared_ptr<Library> library,
                                                                                std::int64_t now_ms);

// Every entry of every sub-folder of the folder; folders that cannot be read give nothing.
std::vector<std::filesystem::path> shard_files_list(const std::filesystem::path& folder);
// <64 hex digits>.<face UUID>.webp
std::optional<std::pair<ContentHash, Uuid>> face_crop_name_parse(const std::filesystem::path& path);

}  // namespace quillory
