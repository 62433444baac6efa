#pragma once
// The map module: the map's tiles and styles served from built-in packs, a local cache and the
// upstream service. It uses base, platform, observability, db and mlrt's model files (the map
// pack is downloaded and checked as one).
//
// The two map databases of this computer, shared by every library: the resource cache in front
// of the tile service and the read-only offline basemap pack. Opened once, on first use, and
// kept for the life of the process.
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

#include "core/base/result.h"
#include "core/db/pool.h"
#include "core/map/read_times.h"
#include "core/map/upstream.h"
#include "mlrt/model_catalogue.h"

namespace quillory {

inline constexpr std::uint64_t kMapCacheCapacityBytes = 256'000'000;

struct MapPaths {
  std::filesystem::path cache_db;  // the per-computer folder's map-cache.sqlite
  ModelSet pack;                   // the per-user "map" folder and its one file
};

// A folder that cannot be resolved gives way to map_private_folder (an empty cache path when
// none can be made).
MapPaths map_store_paths();

// The stores' folder when the user's data folders cannot be resolved: one of this run's own in
// the system's temporary folder, made with a name nobody can take beforehand and open to this
// user only, never a fixed shared name that another user could have prepared. Empty when even
// that cannot be made, which map_stores_open refuses.
const std::filesystem::path& map_private_folder();

// The pack's file in its folder.
std::filesystem::path map_pack_file(const MapPaths& paths);
// The size the published pack has, whether it is installed or not.
std::uint64_t map_pack_size_bytes(const MapPaths& paths);
// The published pack's SHA-256 digest (64 hex digits); a pack with other bytes is not opened.
std::string map_pack_sha256(const MapPaths& paths);

class MapStores {
 public:
  MapStores(std::string upstream_base, MapUpstream client, db::Pool cache, std::uint64_t capacity_bytes);
  MapStores(const MapStores&) = delete;
  MapStores& operator=(const MapStores&) = delete;

  const std::string& upstream_base() const { return upstream_base_; }
  const MapUpstream& client() const { return client_; }
  const db::Pool& cache() const { return cache_; }
  std::uint64_t capacity_bytes() const { return capacity_bytes_; }
  // The cache's read times not written yet (see map_cache_touch_get).
  MapReadTimes& read_times() const { return read_times_; }

  // A share of the pack's pool, taken under the lock; a query then runs without it, so a pack
  // replaced meanwhile serves the queries already under way.
  std::optional<db::Pool> pack() const;
  void pack_replace(db::Pool pool);

  // Before this Unix millisecond time the service is not asked.
  std::int64_t offline_until() const;
  void offline_until_set(std::int64_t unix_ms) const;

 private:
  std::string upstream_base_;
  MapUpstream client_;
  db::Pool cache_;
  std::uint64_t capacity_bytes_;
  mutable MapReadTimes read_times_;
  mutable std::shared_mutex pack_mutex_;
  std::optional<db::Pool> pack_;  // guarded by pack_mutex_
  mutable std::mutex offline_mutex_;
  mutable std::int64_t offline_until_ = std::numeric_limits<std::int64_t>::min();  // guarded by offline_mutex_
};

// One writable connection (created when missing, write-ahead log) or four read-only ones
// (immutable, schema distrusted, for a file produced elsewhere); a caller waits 30 s at most.
Result<db::Pool, db::DbError> map_store_open(const std::filesystem::path& file, bool writable);

struct MapStoresOptions {
  std::string upstream_base;
  UpstreamLimits limits;
  std::uint64_t capacity_bytes = kMapCacheCapacityBytes;
};

// Creates the cache's folder, opens the cache and its table, builds the client and opens the
// pack when its file is there. Fails with the text the map commands show ("map storage: ...",
// or the client's own text).
Result<std::shared_ptr<MapStores>, std::string> map_stores_open(const MapPaths& paths, MapStoresOptions options);

// A base address with every trailing "/" removed.
std::string map_base_trimmed(std::string base);

// Unix milliseconds now, 0 for a clock set before 1970.
std::int64_t map_now_ms();

}  // namespace quillory
