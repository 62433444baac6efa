#include "core/map/pack.h"

#include "core/observability/log.h"
#include "core/base/path_text.h"

namespace quillory {

namespace {

constexpr std::string_view kTarget = "quillory::map";

Status<db::DbError> pack_check(const db::Pool& pool) {
  Result<db::PooledConnection, db::DbError> connection = pool.acquire();
  if (!connection) return make_unexpected(connection.error());
  Result<db::Statement, db::DbError> probe = (*connection)->prepare("SELECT 1 FROM resources LIMIT 1");
  if (!probe) return make_unexpected(probe.error());
  Result<bool, db::DbError> row = probe->step();
  if (!row) return make_unexpected(row.error());
  return {};
}

}  // namespace

bool map_pack_open(MapStores& stores, const std::filesystem::path& file) {
  Result<db::Pool, db::DbError> pool = map_store_open(file, false);
  Status<db::DbError> checked = pool ? pack_check(*pool) : Status<db::DbError>(make_unexpected(pool.error()));
  if (!checked) {
    log_warn(kTarget, "could not open the basemap pack", {{"path", path_text(file)}, {"err", checked.error().text()}});
    return false;
  }
  stores.pack_replace(std::move(*pool));
  return true;
}

Result<std::optional<std::vector<std::uint8_t>>, MapError> map_pack_get(const MapStores& stores, std::string_view key) {
  const std::optional<db::Pool> pool = stores.pack();
  if (!pool) return std::optional<std::vector<std::uint8_t>>();
  Result<db::PooledConnection, db::DbError> connection = pool->acquire();
  if (!connection) return make_unexpected(MapError::storage(connection.error().text()));
  Result<db::Statement, db::DbError> query = (*connection)->prepare("SELECT data FROM resources WHERE key = ?");
  if (!query) return make_unexpected(MapError::storage(query.error().text()));
  if (Status<db::DbError> bound = query->bind_text(1, key); !bound) return make_unexpected(MapError::storage(bound.error().text()));
  Result<bool, db::DbError> row = query->step();
  if (!row) return make_unexpected(MapError::storage(row.error().text()));
  if (!*row) return std::optional<std::vector<std::uint8_t>>();
  return std::optional<std::vector<std::uint8_t>>(query->column_blob(0));
}

}  // namespace quillory
