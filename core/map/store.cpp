#include "core/map/store.h"

#include <stdlib.h>

#include <chrono>
#include <system_error>

#include "core/map/pack.h"
#include "platform/dirs.h"

namespace quillory {

namespace {

constexpr std::string_view kPackFile = "world-basemap.sqlite";

constexpr std::string_view kCreateTable =
    "CREATE TABLE IF NOT EXISTS resources (\n"
    "        key TEXT PRIMARY KEY,\n"
    "        data BLOB NOT NULL,\n"
    "        size INTEGER NOT NULL,\n"
    "        stored_at INTEGER NOT NULL,\n"
    "        used_at INTEGER NOT NULL\n"
    "    )";
constexpr std::string_view kCreateIndex = "CREATE INDEX IF NOT EXISTS resources_used_at ON resources (used_at)";
// Every store sums the sizes and walks the least recently used rows: read from the table, each
// size sits behind its row's overflow pages of data (a hundred milliseconds for a full cache);
// this index answers both without touching the table.
constexpr std::string_view kCreateEvictionIndex =
    "CREATE INDEX IF NOT EXISTS resources_eviction ON resources (used_at, key, size)";

std::string storage_text(std::string_view what) { return "map storage: " + std::string(what); }

}  // namespace

const std::filesystem::path& map_private_folder() {
  static const std::filesystem::path folder = [] {
    std::error_code error;
    std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    if (error) temp = "/tmp";
    std::string pattern = (temp / "quillory-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return std::filesystem::path();
    return std::filesystem::path(pattern);
  }();
  return folder;
}

MapPaths map_store_paths() {
  const std::optional<std::filesystem::path> local = platform::local_data_base_dir();
  std::filesystem::path cache;
  if (local) cache = *local / "quillory" / "map-cache.sqlite";
  if (!local && !map_private_folder().empty()) cache = map_private_folder() / "map-cache.sqlite";
  std::optional<ModelSet> pack = map_pack_model_set();
  if (!pack) pack = map_pack_model_set_in(map_private_folder().empty() ? std::filesystem::path() : map_private_folder() / "map");
  return MapPaths{std::move(cache), std::move(*pack)};
}

std::filesystem::path map_pack_file(const MapPaths& paths) { return paths.pack.dir / kPackFile; }

namespace {

const ModelSpec* pack_spec(const MapPaths& paths) {
  for (const ModelSpec& spec : paths.pack.specs) {
    if (spec.file == kPackFile) return &spec;
  }
  return nullptr;
}

}  // namespace

std::uint64_t map_pack_size_bytes(const MapPaths& paths) {
  const ModelSpec* spec = pack_spec(paths);
  return spec != nullptr ? spec->size : 0;
}

std::string map_pack_sha256(const MapPaths& paths) {
  const ModelSpec* spec = pack_spec(paths);
  return spec != nullptr ? spec->sha256 : std::string();
}

MapStores::MapStores(std::string upstream_base, MapUpstream client, db::Pool cache, std::uint64_t capacity_bytes)
    : upstream_base_(map_base_trimmed(std::move(upstream_base))),
      client_(std::move(client)),
      cache_(std::move(cache)),
      capacity_bytes_(capacity_bytes) {}

std::optional<db::Pool> MapStores::pack() const {
  std::shared_lock lock(pack_mutex_);
  return pack_;
}

void MapStores::pack_replace(db::Pool pool) {
  std::optional<db::Pool> previous;
  {
    std::unique_lock lock(pack_mutex_);
    previous = std::exchange(pack_, std::move(pool));
  }
  // The previous pool closes once its last query lets it go, outside the lock.
}

std::int64_t MapStores::offline_until() const {
  std::lock_guard lock(offline_mutex_);
  return offline_until_;
}

void MapStores::offline_until_set(std::int64_t unix_ms) const {
  std::lock_guard lock(offline_mutex_);
  offline_until_ = unix_ms;
}

Result<db::Pool, db::DbError> map_store_open(const std::filesystem::path& file, bool writable) {
  db::ConnectionSettings connection;
  connection.file = file;
  connection.busy_timeout = std::chrono::seconds(10);
  connection.create_if_missing = writable;
  connection.untrusted_read_only = !writable;
  db::PoolSettings pool;
  pool.max_connections = writable ? 1 : 4;
  pool.acquire_timeout = std::chrono::seconds(30);
  return db::Pool::open(std::move(connection), pool);
}

Result<std::shared_ptr<MapStores>, std::string> map_stores_open(const MapPaths& paths, MapStoresOptions options) {
  if (paths.cache_db.empty()) return make_unexpected(storage_text("no private folder for the map cache"));
  std::error_code error;
  std::filesystem::create_directories(paths.cache_db.parent_path(), error);
  if (error) return make_unexpected(storage_text(error.message()));
  Result<db::Pool, db::DbError> cache = map_store_open(paths.cache_db, true);
  if (!cache) return make_unexpected(storage_text(cache.error().text()));
  {
    Result<db::PooledConnection, db::DbError> connection = cache->acquire();
    if (!connection) return make_unexpected(storage_text(connection.error().text()));
    for (const std::string_view statement : {kCreateTable, kCreateIndex, kCreateEvictionIndex}) {
      if (Status<db::DbError> done = (*connection)->execute(statement); !done) {
        return make_unexpected(storage_text(done.error().text()));
      }
    }
  }
  Result<MapUpstream, std::string> client = MapUpstream::build(options.limits);
  if (!client) return make_unexpected(client.error());
  auto stores = std::make_shared<MapStores>(std::move(options.upstream_base), std::move(*client), std::move(*cache),
                                            options.capacity_bytes);
  const std::filesystem::path pack = map_pack_file(paths);
  if (std::filesystem::is_regular_file(pack, error)) (void)map_pack_open(*stores, pack, map_pack_sha256(paths));
  return stores;
}

std::string map_base_trimmed(std::string base) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

std::int64_t map_now_ms() {
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return now.count() < 0 ? 0 : now.count();
}

}  // namespace quillory
