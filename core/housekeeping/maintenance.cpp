#include "core/housekeeping/maintenance.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <system_error>

#include "core/base/path_text.h"
#include "core/compute/task.h"
#include "core/db/statement.h"
#include "core/editor/edit_stack_json.h"
#include "core/library/device_context.h"
#include "core/library/device_settings.h"
#include "core/library/library.h"
#include "core/library/library_paths.h"
#include "core/library/library_sql.h"
#include "core/library/ml_jobs.h"
#include "core/library/scan_status.h"
#include "core/library/share_files.h"
#include "core/assets/asset_view.h"

namespace quillory {
namespace {

constexpr std::string_view kMaskSuffix = ".subject.png";
constexpr std::string_view kCropSuffix = ".webp";
constexpr std::int64_t kMaskKeptMs = 2'592'000'000;  // 30 days

// Whether a stored edit stack uses the subject mask: none when it does not read as a stack, so
// that the mask of a stack this computer cannot read stays.
std::optional<bool> stack_uses_subject_mask(std::string_view stack_json) {
  auto stack = edit_stack_from_json(stack_json);
  if (!stack) return std::nullopt;
  return edit_stack_uses_subject_mask(*stack);
}

Result<bool, std::string> integrity_check(db::Connection& connection) {
  auto statement = connection.prepare("PRAGMA integrity_check");
  if (!statement) return make_unexpected(database_text(statement.error()));
  std::size_t rows = 0;
  bool first_ok = false;
  for (;;) {
    auto row = statement->step();
    if (!row) return make_unexpected(database_text(row.error()));
    if (!*row) break;
    if (rows == 0) first_ok = !statement->column_is_null(0) && statement->column_text(0) == "ok";
    ++rows;
  }
  return rows == 1 && first_ok;
}

// The mask stays unless an asset of this catalogue has the hash and none of its stacks needs it.
Result<bool, std::string> mask_unused(db::Connection& connection, const ContentHash& hash) {
  auto statement = connection.prepare(
      "SELECT e.stack_json FROM assets a\n"
      "LEFT JOIN edits e ON e.asset_id = a.id\n"
      "WHERE a.original_hash = ?1");
  if (!statement) return make_unexpected(database_text(statement.error()));
  if (auto bound = statement->bind_blob(1, std::span<const std::uint8_t>(hash.bytes())); !bound) {
    return make_unexpected(database_text(bound.error()));
  }
  std::vector<std::optional<std::string>> stacks;
  for (;;) {
    auto row = statement->step();
    if (!row) return make_unexpected(database_text(row.error()));
    if (!*row) break;
    stacks.push_back(statement->column_optional_text(0));
  }
  if (stacks.empty()) return false;
  for (const auto& stack : stacks) {
    if (!stack) continue;
    const std::optional<bool> uses = stack_uses_subject_mask(*stack);
    if (!uses || *uses) return false;
  }
  return true;
}

std::optional<ContentHash> mask_name_parse(const std::filesystem::path& path) {
  const std::string name = path.filename().native();
  if (!utf8_valid(name) || !name.ends_with(kMaskSuffix)) return std::nullopt;
  return ContentHash::from_hex(std::string_view(name).substr(0, name.size() - kMaskSuffix.size()));
}

// True while operations from other computers wait in this computer's pending table: an edit
// among them may use a mask that this catalogue does not yet know to be in use.
Result<bool, std::string> ops_waiting(db::Connection& connection) {
  auto statement = connection.prepare("SELECT 1 FROM sync_pending LIMIT 1");
  if (!statement) return make_unexpected(database_text(statement.error()));
  auto row = statement->step();
  if (!row) return make_unexpected(database_text(row.error()));
  return *row;
}

// Another computer writes a mask with the edit that uses it, and the edit can reach this
// catalogue long after the mask reached the folder; a recent mask is given that time.
bool mask_old_enough(const std::filesystem::path& path, std::int64_t started_ms) {
  std::error_code ec;
  const auto written = std::filesystem::last_write_time(path, ec);
  if (ec) return false;
  const auto written_ms = unix_millis(std::chrono::file_clock::to_sys(written));
  return started_ms - written_ms > kMaskKeptMs;
}

void remove_quietly(const std::filesystem::path& path) { (void)share_file_remove(path); }

// Steps that only touch this computer's catalogue and the masks: integrity, ANALYZE, VACUUM,
// unused masks. Blocking.
Result<bool, std::string> check_compact_and_sweep_masks(const Library& library, std::int64_t started_ms) {
  auto connection = library.pool.acquire();
  if (!connection) return make_unexpected(database_text(connection.error()));
  auto integrity = integrity_check(**connection);
  if (!integrity) return integrity;
  for (std::string_view statement : {"ANALYZE", "VACUUM"}) {
    if (auto done = (*connection)->execute(statement); !done) return make_unexpected(database_text(done.error()));
  }
  auto waiting = ops_waiting(**connection);
  if (!waiting) return make_unexpected(waiting.error());
  if (*waiting) return *integrity;
  for (const auto& path : shard_files_list(masks_dir(library.root))) {
    const std::optional<ContentHash> hash = mask_name_parse(path);
    if (!hash || !mask_old_enough(path, started_ms)) continue;
    auto unused = mask_unused(**connection, *hash);
    if (!unused) return make_unexpected(unused.error());
    if (*unused) remove_quietly(path);
  }
  return *integrity;
}

// Pending face-scan work among the assets not in the trash; the error is the database's own text.
Result<std::int64_t, std::string> face_scan_pending_count(const Library& library) {
  auto connection = library.pool.acquire();
  if (!connection) return make_unexpected(connection.error().text());
  auto statement =
      (*connection)->prepare("SELECT COUNT(*) FROM assets WHERE face_scan_status = " +
                             scan_status::sql(scan_status::kPending) + " AND deleted_at IS NULL");
  if (!statement) return make_unexpected(statement.error().text());
  auto row = statement->step();
  if (!row) return make_unexpected(row.error().text());
  return *row ? statement->column_int64(0) : 0;
}

Result<std::int64_t, std::string> face_rows_with_id(db::Connection& connection, const Uuid& face) {
  auto statement = connection.prepare("SELECT COUNT(*) FROM faces WHERE id = ?1");
  if (!statement) return make_unexpected(database_text(statement.error()));
  if (auto bound = statement->bind_text(1, face.to_string()); !bound) {
    return make_unexpected(database_text(bound.error()));
  }
  auto row = statement->step();
  if (!row) return make_unexpected(database_text(row.error()));
  return *row ? statement->column_int64(0) : 0;
}

// A crop goes when its face row is gone and its asset is still known here (an unknown asset
// may be one this computer has not imported yet). Blocking.
Status<std::string> sweep_face_crops(const Library& library) {
  for (const auto& path : shard_files_list(faces_dir(library.root))) {
    const auto parsed = face_crop_name_parse(path);
    if (!parsed) continue;
    auto asset = asset_id_for_hash(library, parsed->first);
    if (!asset) return make_unexpected(asset.error().message());
    auto connection = library.pool.acquire();
    if (!connection) return make_unexpected(database_text(connection.error()));
    auto faces = face_rows_with_id(**connection, parsed->second);
    if (!faces) return make_unexpected(faces.error());
    if (*faces == 0 && *asset) remove_quietly(path);
  }
  return {};
}

// Both gates must open: no face-scan work pending, and no other computer running the
// machine-learning passes (its scan may be about to write crops for faces not yet here).
asio::awaitable<Result<bool, std::string>> face_crops_may_go(std::shared_ptr<Library> library) {
  auto count = [library] { return face_scan_pending_count(*library); };
  TaskResult<Result<std::int64_t, std::string>> counted = co_await run_blocking(std::move(count));
  if (!counted) co_return make_unexpected(counted.error().text());
  const Result<std::int64_t, std::string>& pending = *counted;
  if (!pending) co_return make_unexpected(pending.error());
  if (*pending > 0) co_return false;
  MlLeaseOwner owner{library->root, library->identity, library->clock};
  auto holder = co_await ml_lease_holder(std::move(owner));
  if (!holder) co_return make_unexpected(holder.error().message());
  co_return !holder->has_value();
}

// Blocking: each setting is written to its file.
Status<std::string> record_run(DeviceSettings& settings, std::int64_t started_ms, bool integrity_ok) {
  if (auto set = device_setting_set(settings, kMaintenanceLastRunKey, started_ms); !set) {
    return make_unexpected(set.error().message());
  }
  if (auto set = device_setting_set(settings, kMaintenanceIntegrityKey, integrity_ok); !set) {
    return make_unexpected(set.error().message());
  }
  return {};
}

Result<bool, std::string> blocking_outcome(TaskResult<Result<bool, std::string>> outcome) {
  if (!outcome) return make_unexpected(outcome.error().text());
  return std::move(*outcome);
}

}  // namespace

std::optional<std::int64_t> housekeeping_time_read(const DeviceSettings& settings, std::string_view key) {
  const std::optional<Json> value = device_setting_get(settings, key);
  if (!value) return std::nullopt;
  if (value->is_number_unsigned()) {
    const auto n = value->get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(n);
  }
  if (value->is_number_integer()) return value->get<std::int64_t>();
  return std::nullopt;
}

bool housekeeping_due(std::optional<std::int64_t> last_run_ms, std::int64_t now_ms, std::int64_t interval_ms) {
  if (!last_run_ms) return true;
  std::int64_t elapsed = 0;
  // Overflow means a last run so far in the past that any interval has passed.
  if (__builtin_sub_overflow(now_ms, *last_run_ms, &elapsed)) return now_ms > *last_run_ms;
  return elapsed >= interval_ms;
}

std::int64_t housekeeping_now(const Library& library) { return std::max<std::int64_t>(library.clock->now(), 0); }

Json maintenance_status_json(const MaintenanceStatus& status) {
  Json json = Json::object();
  json["last_run_unix_ms"] = status.last_run_unix_ms ? Json(*status.last_run_unix_ms) : Json(nullptr);
  json["integrity_ok"] = status.integrity_ok ? Json(*status.integrity_ok) : Json(nullptr);
  return json;
}

Json maintenance_result_json(bool integrity_ok) {
  Json json = Json::object();
  json["integrity_ok"] = integrity_ok;
  return json;
}

MaintenanceStatus maintenance_status_read(const Library& library) {
  MaintenanceStatus status;
  status.last_run_unix_ms = housekeeping_time_read(*library.device_settings, kMaintenanceLastRunKey);
  const std::optional<Json> ok = device_setting_get(*library.device_settings, kMaintenanceIntegrityKey);
  if (ok && ok->is_boolean()) status.integrity_ok = ok->get<bool>();
  return status;
}

asio::awaitable<Result<bool, std::string>> maintenance_pass(std::shared_ptr<Library> library,
                                                            std::int64_t started_ms) {
  auto check_job = [library, started_ms] { return check_compact_and_sweep_masks(*library, started_ms); };
  TaskResult<Result<bool, std::string>> check_outcome = co_await run_blocking(std::move(check_job));
  auto checked = blocking_outcome(std::move(check_outcome));
  if (!checked) co_return make_unexpected(checked.error());
  auto crops_may_go = co_await face_crops_may_go(library);
  if (!crops_may_go) co_return make_unexpected(crops_may_go.error());
  if (*crops_may_go) {
    auto sweep_job = [library] { return sweep_face_crops(*library); };
    TaskResult<Status<std::string>> swept = co_await run_blocking(std::move(sweep_job));
    if (!swept) co_return make_unexpected(swept.error().text());
    if (!*swept) co_return make_unexpected(swept->error());
  }
  auto record_job = [settings = library->device_settings, started_ms, integrity_ok = *checked] {
    return record_run(*settings, started_ms, integrity_ok);
  };
  TaskResult<Status<std::string>> recorded = co_await run_blocking(std::move(record_job));
  if (!recorded) co_return make_unexpected(recorded.error().text());
  if (!*recorded) co_return make_unexpected(recorded->error());
  co_return *checked;
}

asio::awaitable<Result<std::optional<bool>, std::string>> maintenance_run_if_due(std::shared_ptr<Library> library,
                                                                                std::int64_t now_ms) {
  const MaintenanceStatus status = maintenance_status_read(*library);
  if (!housekeeping_due(status.last_run_unix_ms, now_ms, kMaintenanceIntervalMs)) {
    co_return std::optional<bool>();
  }
  auto ran = co_await maintenance_pass(std::move(library), now_ms);
  if (!ran) co_return make_unexpected(ran.error());
  co_return std::optional<bool>(*ran);
}

std::vector<std::filesystem::path> shard_files_list(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  std::filesystem::directory_iterator shards(folder, ec);
  if (ec) return files;
  for (auto shard = shards; shard != std::filesystem::directory_iterator(); shard.increment(ec)) {
    if (ec) break;
    std::error_code kind_ec;
    if (!shard->is_directory(kind_ec)) continue;
    std::error_code inner_ec;
    std::filesystem::directory_iterator entries(shard->path(), inner_ec);
    if (inner_ec) continue;
    for (auto entry = entries; entry != std::filesystem::directory_iterator(); entry.increment(inner_ec)) {
      if (inner_ec) break;
      files.push_back(entry->path());
    }
  }
  return files;
}

std::optional<std::pair<ContentHash, Uuid>> face_crop_name_parse(const std::filesystem::path& path) {
  const std::string name = utf8_lossy(path.filename().native());
  if (!name.ends_with(kCropSuffix)) return std::nullopt;
  const std::string_view stem = std::string_view(name).substr(0, name.size() - kCropSuffix.size());
  const std::size_t dot = stem.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::optional<ContentHash> hash = ContentHash::from_hex(stem.substr(0, dot));
  const std::optional<Uuid> face = Uuid::parse(stem.substr(dot + 1));
  if (!hash || !face) return std::nullopt;
  return std::pair{*hash, *face};
}

}  // namespace quillory
