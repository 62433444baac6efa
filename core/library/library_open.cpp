#include "core/library/library_open.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/compute/task.h"
#include "core/library/catalog.h"
#include "core/library/library_paths.h"
#include "core/library/library_sql.h"
#include "core/library/volume_probe.h"
#include "core/thumbnails/cache/capacity.h"
#include "core/thumbnails/cache/store.h"

namespace quillory {
namespace {

Result<std::int64_t, LibraryError> single_integer(db::Connection& connection, std::string_view sql) {
  auto query = library_sql::prepare(connection, sql);
  if (!query) return make_unexpected(query.error());
  auto row = library_sql::step(*query);
  if (!row) return make_unexpected(row.error());
  return *row ? query->column_int64(0) : 0;
}

struct LiveTotals {
  std::int64_t assets = 0;
  std::int64_t size_bytes = 0;
};

// Past this the kept total may have left exact integer arithmetic.
constexpr std::int64_t kExactTotalLimit = std::int64_t{1} << 62;

// The totals the triggers keep; none while a live size is not an integer or the total is past
// exact arithmetic, when only summing the rows gives SQL's own answer.
Result<std::optional<LiveTotals>, LibraryError> kept_live_totals(db::Connection& connection) {
  auto query = library_sql::prepare(connection, "SELECT assets, size_bytes, unusual_sizes FROM live_totals WHERE id = 1");
  if (!query) return make_unexpected(query.error());
  auto row = library_sql::step(*query);
  if (!row) return make_unexpected(row.error());
  if (!*row || query->column_type(1) != db::ColumnType::Integer || query->column_int64(2) != 0) {
    return std::optional<LiveTotals>();
  }
  const std::int64_t size = query->column_int64(1);
  if (size >= kExactTotalLimit || size <= -kExactTotalLimit) return std::optional<LiveTotals>();
  return std::optional<LiveTotals>(LiveTotals{query->column_int64(0), size});
}

Result<LiveTotals, LibraryError> summed_live_totals(db::Connection& connection) {
  auto count = single_integer(connection, "SELECT COUNT(*) FROM assets WHERE deleted_at IS NULL");
  if (!count) return make_unexpected(count.error());
  auto size = single_integer(connection, "SELECT COALESCE(SUM(size_bytes), 0) FROM assets WHERE deleted_at IS NULL");
  if (!size) return make_unexpected(size.error());
  return LiveTotals{*count, *size};
}

std::int64_t last_sync_from(const std::optional<Json>& setting) {
  if (setting && setting->is_number_integer()) {
    // Unsigned values above the signed range count as not a non-negative integer here.
    if (setting->is_number_unsigned()) {
      const auto value = setting->get<std::uint64_t>();
      return value <= std::uint64_t{INT64_MAX} ? static_cast<std::int64_t>(value) : 0;
    }
    return std::max<std::int64_t>(setting->get<std::int64_t>(), 0);
  }
  return 0;
}

}  // namespace

Json library_info_json(const LibraryInfo& info) {
  Json json = Json::object();
  json["library_uuid"] = info.library_uuid.to_string();
  json["schema_version"] = info.schema_version;
  json["asset_count"] = info.asset_count;
  json["total_size_bytes"] = info.total_size_bytes;
  return json;
}

Result<ConnectedCatalogue, LibraryError> catalogue_stage_connect(const DeviceContext& context, const Uuid& library) {
  auto lock = catalog_lock_take(library_catalog_dir(context.local_data_dir, library));
  if (!lock) return make_unexpected(lock.error());
  auto pool = catalog_connect(context, library);
  if (!pool) return make_unexpected(pool.error());
  return ConnectedCatalogue{std::move(*lock), std::move(*pool)};
}

Result<LibraryParts, LibraryError> catalogue_stage_claim(ConnectedCatalogue connected, const std::filesystem::path& root,
                                                         const DeviceContext& context, const Manifest& manifest,
                                                         RootAccess access) {
  auto claim = root_claim(std::move(connected.pool), root, context, manifest, access);
  if (!claim) return make_unexpected(claim.error());
  CatalogLockHold lock = std::move(connected.lock);
  if (claim->manifest.library_uuid != manifest.library_uuid) {
    // A copied folder got a catalogue of its own: hold that one instead.
    auto own = catalog_lock_take(library_catalog_dir(context.local_data_dir, claim->manifest.library_uuid));
    if (!own) return make_unexpected(own.error());
    lock = std::move(*own);
  }
  return LibraryParts{root, false, false, std::move(claim->pool), claim->manifest, claim->identity, std::move(lock)};
}

Status<LibraryError> catalogue_stage_migrate(const ConnectedCatalogue& connected) {
  Status<LibraryError> migrated = run_migrations(connected.pool);
  if (!migrated) connected.pool.close();
  return migrated;
}

asio::awaitable<Result<LibraryParts, LibraryError>> library_catalogue_open(std::filesystem::path root,
                                                                           DeviceContext context, Manifest manifest,
                                                                           RootAccess access, OpenProgress progress) {
  const auto tell = [&progress](OpenStep step) {
    if (progress) progress(step);
  };
  auto connect = [context, library = manifest.library_uuid] { return catalogue_stage_connect(context, library); };
  auto connected = co_await run_blocking(std::move(connect));
  if (!connected) co_return make_unexpected(open_job_failure(root, connected.error()));
  if (!*connected) co_return make_unexpected(connected->error());
  tell(OpenStep::CatalogueConnected);

  auto migrate = [catalogue = std::move(**connected)]() mutable -> Result<ConnectedCatalogue, LibraryError> {
    if (auto migrated = catalogue_stage_migrate(catalogue); !migrated) return make_unexpected(migrated.error());
    return std::move(catalogue);
  };
  auto migrated = co_await run_blocking(std::move(migrate));
  if (!migrated) co_return make_unexpected(open_job_failure(root, migrated.error()));
  if (!*migrated) co_return make_unexpected(migrated->error());
  tell(OpenStep::CatalogueMigrated);

  auto claim = [catalogue = std::move(**migrated), root, context, manifest, access]() mutable {
    return catalogue_stage_claim(std::move(catalogue), root, context, manifest, access);
  };
  auto claimed = co_await run_blocking(std::move(claim));
  if (!claimed) co_return make_unexpected(open_job_failure(root, claimed.error()));
  co_return std::move(*claimed);
}

Result<Manifest, LibraryError> catalogue_stage_manifest(const std::filesystem::path& root) {
  if (auto required = require_library_at(root); !required) return make_unexpected(required.error());
  return manifest_read(dot_dir(root));
}

std::uint64_t thumb_cache_capacity(const std::optional<Json>& setting) {
  if (setting && setting->is_number_integer() && (setting->is_number_unsigned() || setting->get<std::int64_t>() >= 0)) {
    const auto value = setting->get<std::uint64_t>();
    if (thumb_cache_capacity_offered(value)) return value;
  }
  return kThumbCacheDefaultCapacity;
}

Result<LibraryHandle, LibraryError> library_settings_open(LibraryParts parts, const DeviceContext& context) {
  auto library_settings = library_settings_load(parts.pool);
  if (!library_settings) return make_unexpected(library_settings.error());
  auto device_settings = device_settings_load(library_catalog_dir(context.local_data_dir, parts.manifest.library_uuid));
  network_root_record(*device_settings, parts.root, parts.on_network_volume);

  auto library = std::make_shared<Library>(parts.root, parts.opened_offline, std::move(parts.pool), parts.manifest,
                                           std::move(parts.identity), context.clock, std::move(parts.catalog_lock));
  library->last_sync_ms = last_sync_from(device_setting_get(*device_settings, "sync.synced_at_ms"));
  library->last_sync_saved_ms = library->last_sync_ms.load();
  library->thumb_cache = ThumbCacheParams{context.thumb_cache_dir / parts.manifest.library_uuid.to_string(),
                                          thumb_cache_capacity(device_setting_get(*device_settings, "thumb_cache.capacity_bytes")),
                                          parts.on_network_volume};
  library->thumb_store = thumb_store_new(library->root, library->thumb_cache.folder,
                                         library->thumb_cache.capacity_bytes, parts.on_network_volume);
  library->device_settings = std::move(device_settings);
  library->library_settings = std::move(*library_settings);
  return library;
}

LibraryError open_job_failure(const std::filesystem::path& root, const TaskFailure& failure) {
  return LibraryError::io(root, IoError::with_message(std::errc::io_error, failure.text()));
}

Result<LibraryInfo, LibraryError> library_stats_query(const Library& library) {
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto kept = kept_live_totals(**connection);
  if (!kept) return make_unexpected(kept.error());
  auto totals = *kept ? Result<LiveTotals, LibraryError>(**kept) : summed_live_totals(**connection);
  if (!totals) return make_unexpected(totals.error());
  return LibraryInfo{library.manifest.library_uuid, library.manifest.schema_version,
                     static_cast<std::uint64_t>(std::max<std::int64_t>(totals->assets, 0)),
                     static_cast<std::uint64_t>(std::max<std::int64_t>(totals->size_bytes, 0))};
}

}  // namespace quillory
