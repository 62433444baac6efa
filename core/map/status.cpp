#include "core/map/status.h"

#include "core/map/cache.h"

namespace quillory {

Result<MapStorageStatus, MapError> map_storage_status_info(const MapStores& stores, const MapPaths& paths) {
  Result<std::uint64_t, MapError> total = map_cache_total(stores);
  if (!total) return make_unexpected(total.error());
  return MapStorageStatus{stores.pack().has_value(), map_pack_size_bytes(paths), *total, stores.capacity_bytes()};
}

Json map_storage_status_json(const MapStorageStatus& status) {
  Json out = Json::object();
  out["pack_installed"] = status.pack_installed;
  out["pack_size_bytes"] = status.pack_size_bytes;
  out["cache_bytes"] = status.cache_bytes;
  out["cache_capacity_bytes"] = status.cache_capacity_bytes;
  return out;
}

}  // namespace quillory
