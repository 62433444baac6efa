#include "core/housekeeping/trash_reaper.h"

#include <string>
#include <vector>

#include "core/base/uuid.h"
#include "core/compute/task.h"
#include "core/library/device_settings.h"
#include "core/library/library.h"
#include "core/library/library_open.h"
#include "core/housekeeping/maintenance.h"
#include "core/library/library_sql.h"
#include "core/assets/asset_purge.h"

namespace quillory {
namespace {

// Ids that are not UUID text are left out: nothing could be purged by them. Trash that came from
// another computer counts from the later of its time and when it was received here.
Result<std::vector<Uuid>, LibraryError> trashed_before(const Library& library, std::int64_t cutoff_ms) {
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto statement = library_sql::prepare(
      **connection,
      "SELECT a.id FROM assets a LEFT JOIN trash_received r ON r.entity = 'asset:' || lower(hex(a.original_hash)) "
      "WHERE a.deleted_at IS NOT NULL AND a.deleted_at < ?1 AND (r.received_at IS NULL OR r.received_at < ?1)");
  if (!statement) return make_unexpected(statement.error());
  if (auto bound = library_sql::check(statement->bind_int64(1, cutoff_ms)); !bound) {
    return make_unexpected(bound.error());
  }
  std::vector<Uuid> ids;
  for (;;) {
    auto row = library_sql::step(*statement);
    if (!row) return make_unexpected(row.error());
    if (!*row) return ids;
    if (auto id = Uuid::parse(statement->column_text(0))) ids.push_back(*id);
  }
}

// Blocking: the query, the purge (catalogue and files) and the setting's file.
Result<std::uint64_t, LibraryError> reap(const Library& library, std::int64_t now_ms) {
  // now_ms is never negative, so the cut-off cannot overflow.
  auto ids = trashed_before(library, now_ms - kTrashRetentionMs);
  if (!ids) return make_unexpected(ids.error());
  if (auto purged = assets_purge(library, *ids); !purged) return make_unexpected(purged.error());
  if (auto set = device_setting_set(*library.device_settings, kReaperLastRunKey, now_ms); !set) {
    return make_unexpected(set.error());
  }
  return ids->size();
}

}  // namespace

asio::awaitable<Result<std::optional<std::uint64_t>, LibraryError>> trash_reaper_run_if_due(
    std::shared_ptr<Library> library, std::int64_t now_ms) {
  const auto last_run = housekeeping_time_read(*library->device_settings, kReaperLastRunKey);
  if (!housekeeping_due(last_run, now_ms, kReaperIntervalMs)) co_return std::optional<std::uint64_t>();
  const bool answered = co_await share_link_probe(*library);
  if (!answered) co_return std::optional<std::uint64_t>();
  auto job = [library, now_ms] { return reap(*library, now_ms); };
  TaskResult<Result<std::uint64_t, LibraryError>> reaped = co_await run_blocking(std::move(job));
  if (!reaped) co_return make_unexpected(open_job_failure(library->root, reaped.error()));
  if (!*reaped) co_return make_unexpected(reaped->error());
  co_return std::optional<std::uint64_t>(**reaped);
}

}  // namespace quillory
