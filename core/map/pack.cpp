#include "core/map/pack.h"

#include <set>

#include "core/base/path_text.h"
#include "core/observability/log.h"
#include "mlrt/model_store.h"

namespace quillory {

namespace {

constexpr std::string_view kTarget = "quillory::map";

// Runs one query of the check and hands each row to `row`.
template <class Row>
Status<std::string> each_row(db::Connection& connection, std::string_view sql, Row row) {
  Result<db::Statement, db::DbError> query = connection.prepare(sql);
  if (!query) return make_unexpected(query.error().text());
  for (;;) {
    Result<bool, db::DbError> stepped = query->step();
    if (!stepped) return make_unexpected(stepped.error().text());
    if (!*stepped) return {};
    row(*query);
  }
}

// The table that lookups read must be a stored table: a view named "resources" runs its own
// query (an endless recursive one held a thread for ever), and a computed column is worked out
// anew at every read.
Status<std::string> pack_check(const db::Pool& pool) {
  Result<db::PooledConnection, db::DbError> connection = pool.acquire();
  if (!connection) return make_unexpected(connection.error().text());
  std::string type;
  Status<std::string> listed = each_row(**connection, "SELECT type FROM pragma_table_list WHERE schema = 'main' AND name = 'resources'",
                                        [&](const db::Statement& row) { type = row.column_text(0); });
  if (!listed) return listed;
  if (type.empty()) return make_unexpected(std::string("no such table: resources"));
  if (type != "table") return make_unexpected("resources is a " + type + ", not a table");
  std::set<std::string> stored;
  Status<std::string> columns = each_row(**connection, "SELECT name, hidden FROM pragma_table_xinfo('resources')",
                                         [&](const db::Statement& row) {
                                           if (row.column_int64(1) == 0) stored.insert(row.column_text(0));
                                         });
  if (!columns) return columns;
  for (const char* column : {"key", "data"}) {
    if (!stored.contains(column)) return make_unexpected("resources has no stored column " + std::string(column));
  }
  return each_row(**connection, "SELECT 1 FROM resources LIMIT 1", [](const db::Statement&) {});
}

Status<std::string> pack_opened(MapStores& stores, const std::filesystem::path& file, const std::string& expected) {
  if (Status<std::string> published = file_checked(file, expected); !published) return published;
  Result<db::Pool, db::DbError> pool = map_store_open(file, false);
  if (!pool) return make_unexpected(pool.error().text());
  if (Status<std::string> checked = pack_check(*pool); !checked) return checked;
  stores.pack_replace(std::move(*pool));
  return {};
}

}  // namespace

bool map_pack_open(MapStores& stores, const std::filesystem::path& file, const std::string& expected) {
  Status<std::string> opened = pack_opened(stores, file, expected);
  if (!opened) {
    log_warn(kTarget, "could not open the basemap pack", {{"path", path_text(file)}, {"err", opened.error()}});
    return false;
  }
  return true;
}

Result<std::optional<std::vector<std::uint8_t>>, MapError> map_pack_get(const MapStores& stores, std::string_view key) {
  const std::optional<db::Pool> pool = stores.pack();
  if (!pool) return std::optional<std::vector<std::uint8_t>>();
  Result<db::PooledConnection, db::DbError> connection = pool->acquire();
  if (!connection) return make_unexpected(MapError::storage(connection.error().text()));
  // The length and type of a value are read without its bytes, which are read only when they fit.
  Result<db::Statement, db::DbError> query = (*connection)->prepare(
      "SELECT CASE WHEN typeof(data) = 'blob' AND length(data) <= ?2 THEN data END,"
      " CASE WHEN typeof(data) = 'blob' THEN length(data) END FROM resources WHERE key = ?1");
  if (!query) return make_unexpected(MapError::storage(query.error().text()));
  if (Status<db::DbError> bound = query->bind_text(1, key); !bound) return make_unexpected(MapError::storage(bound.error().text()));
  if (Status<db::DbError> bound = query->bind_int64(2, static_cast<std::int64_t>(kMapPackResourceMaxBytes)); !bound) {
    return make_unexpected(MapError::storage(bound.error().text()));
  }
  Result<bool, db::DbError> row = query->step();
  if (!row) return make_unexpected(MapError::storage(row.error().text()));
  if (!*row) return std::optional<std::vector<std::uint8_t>>();
  if (query->column_is_null(1)) return make_unexpected(MapError::corrupt(std::string(key), "it is not stored as bytes"));
  if (query->column_is_null(0)) {
    return make_unexpected(MapError::corrupt(std::string(key), "it holds " + std::to_string(query->column_int64(1)) +
                                                                   " bytes, more than the " +
                                                                   std::to_string(kMapPackResourceMaxBytes) +
                                                                   " a resource of the pack may hold"));
  }
  return std::optional<std::vector<std::uint8_t>>(query->column_blob(0));
}

}  // namespace quillory
