#include "core/map/cache.h"

#include <string>
#include <utility>

#include "core/db/transaction.h"
#include "core/observability/log.h"

namespace quillory {

namespace {

MapError storage(const db::DbError& error) { return MapError::storage(error.text()); }

Status<db::DbError> write_read_times(db::Connection& connection, const std::vector<MapReadTime>& times) {
  if (times.empty()) return {};
  Result<db::Statement, db::DbError> update =
      connection.prepare("UPDATE resources SET used_at = ? WHERE key = ?");
  if (!update) return make_unexpected(update.error());
  for (const auto& [key, at] : times) {
    update->reset();
    for (Status<db::DbError> bound : {update->bind_int64(1, at), update->bind_text(2, key)}) {
      if (!bound) return bound;
    }
    if (Status<db::DbError> done = update->run(); !done) return done;
  }
  return {};
}

// Takes the read times and writes them, then runs `work`, in one transaction; the times go back
// when anything in it fails. A store's own row, written after them, keeps its fresh time.
template <class Work>
Status<db::DbError> with_read_times(db::Connection& connection, MapReadTimes& read_times, Work work) {
  std::vector<MapReadTime> times = read_times.take();
  Status<db::DbError> done = [&]() -> Status<db::DbError> {
    Result<db::Transaction, db::DbError> transaction = db::Transaction::begin(connection);
    if (!transaction) return make_unexpected(transaction.error());
    if (Status<db::DbError> written = write_read_times(connection, times); !written) return written;
    if (Status<db::DbError> worked = work(); !worked) return worked;
    return transaction->commit();
  }();
  if (!done) read_times.restore(std::move(times));
  return done;
}

Result<std::int64_t, db::DbError> total_on(db::Connection& connection) {
  Result<db::Statement, db::DbError> query = connection.prepare("SELECT COALESCE(SUM(size), 0) FROM resources");
  if (!query) return make_unexpected(query.error());
  Result<bool, db::DbError> row = query->step();
  if (!row) return make_unexpected(row.error());
  return *row ? query->column_int64(0) : 0;
}

// Reads the least recently used rows only until their sizes cover the excess, then deletes them.
Status<db::DbError> evict(db::Connection& connection, std::int64_t excess) {
  std::vector<std::string> keys;
  {
    Result<db::Statement, db::DbError> list = connection.prepare("SELECT key, size FROM resources ORDER BY used_at, key");
    if (!list) return make_unexpected(list.error());
    while (excess > 0) {
      Result<bool, db::DbError> row = list->step();
      if (!row) return make_unexpected(row.error());
      if (!*row) break;
      keys.push_back(list->column_text(0));
      excess -= list->column_int64(1);
    }
  }
  Result<db::Statement, db::DbError> remove = connection.prepare("DELETE FROM resources WHERE key = ?");
  if (!remove) return make_unexpected(remove.error());
  for (const std::string& key : keys) {
    remove->reset();
    if (Status<db::DbError> bound = remove->bind_text(1, key); !bound) return bound;
    if (Status<db::DbError> done = remove->run(); !done) return done;
  }
  return {};
}

// Runs inside the transaction that wrote the read times, so that eviction sees them.
Status<db::DbError> store_on(db::Connection& connection, std::string_view key, std::span<const std::uint8_t> data,
                             std::int64_t capacity) {
  const std::int64_t now = map_now_ms();
  {
    Result<db::Statement, db::DbError> insert = connection.prepare(
        "INSERT OR REPLACE INTO resources (key, data, size, stored_at, used_at)\n"
        "             VALUES (?, ?, ?, ?, ?)");
    if (!insert) return make_unexpected(insert.error());
    for (Status<db::DbError> bound : {insert->bind_text(1, key), insert->bind_blob(2, data),
                                      insert->bind_int64(3, static_cast<std::int64_t>(data.size())),
                                      insert->bind_int64(4, now), insert->bind_int64(5, now)}) {
      if (!bound) return bound;
    }
    if (Status<db::DbError> done = insert->run(); !done) return done;
  }
  Result<std::int64_t, db::DbError> total = total_on(connection);
  if (!total) return make_unexpected(total.error());
  if (*total > capacity) return evict(connection, *total - capacity);
  return {};
}

}  // namespace

Result<std::optional<CachedResource>, MapError> map_cache_touch_get(const MapStores& stores, std::string_view key,
                                                                    std::int64_t now_ms) {
  Result<db::PooledConnection, db::DbError> connection = stores.cache().acquire();
  if (!connection) return make_unexpected(storage(connection.error()));
  std::optional<CachedResource> copy;
  {
    Result<db::Statement, db::DbError> query = (*connection)->prepare("SELECT data, stored_at FROM resources WHERE key = ?");
    if (!query) return make_unexpected(storage(query.error()));
    if (Status<db::DbError> bound = query->bind_text(1, key); !bound) return make_unexpected(storage(bound.error()));
    Result<bool, db::DbError> row = query->step();
    if (!row) return make_unexpected(storage(row.error()));
    if (!*row) return copy;
    copy = CachedResource{query->column_blob(0), query->column_int64(1)};
  }
  if (stores.read_times().note(key, now_ms)) {
    Status<db::DbError> written =
        with_read_times(**connection, stores.read_times(), [] { return Status<db::DbError>(); });
    if (!written) log_warn("quillory::map", "could not write the cache's read times", {{"err", written.error().text()}});
  }
  return copy;
}

Result<std::uint64_t, MapError> map_cache_total(const MapStores& stores) {
  Result<db::PooledConnection, db::DbError> connection = stores.cache().acquire();
  if (!connection) return make_unexpected(storage(connection.error()));
  Result<std::int64_t, db::DbError> total = total_on(**connection);
  if (!total) return make_unexpected(storage(total.error()));
  return *total > 0 ? static_cast<std::uint64_t>(*total) : 0;
}

Status<MapError> map_cache_clear(const MapStores& stores) {
  Result<db::PooledConnection, db::DbError> connection = stores.cache().acquire();
  if (!connection) return make_unexpected(storage(connection.error()));
  if (Status<db::DbError> done = (*connection)->execute("DELETE FROM resources"); !done) {
    return make_unexpected(storage(done.error()));
  }
  return {};
}

Status<MapError> map_cache_store(const MapStores& stores, std::string_view key, std::span<const std::uint8_t> data) {
  Result<db::PooledConnection, db::DbError> connection = stores.cache().acquire();
  if (!connection) return make_unexpected(storage(connection.error()));
  Status<db::DbError> stored = with_read_times(**connection, stores.read_times(), [&] {
    return store_on(**connection, key, data, static_cast<std::int64_t>(stores.capacity_bytes()));
  });
  if (!stored) return make_unexpected(storage(stored.error()));
  return {};
}

}  // namespace quillory
