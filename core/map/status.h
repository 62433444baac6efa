#pragma once
// What the settings show of the map's storage.
#include <cstdint>

#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/map/map_error.h"
#include "core/map/store.h"

namespace quillory {

struct MapStorageStatus {
  bool pack_installed = false;
  std::uint64_t pack_size_bytes = 0;  // of the published pack, installed or not
  std::uint64_t cache_bytes = 0;
  std::uint64_t cache_capacity_bytes = 0;
};

Result<MapStorageStatus, MapError> map_storage_status_info(const MapStores& stores, const MapPaths& paths);

// {"pack_installed","pack_size_bytes","cache_bytes","cache_capacity_bytes"}, in this order.
Json map_storage_status_json(const MapStorageStatus& status);

}  // namespace quillory
