#pragma once
// The shell's managed state of the map commands: where the map databases live, the tile
// service's address, and the stores once the first map command has opened them.
#include <memory>
#include <mutex>
#include <string>

#include "core/base/result.h"
#include "core/map/store.h"

namespace quillory {

// The tile service's base address: QUILLORY_MAP_TILES_URL when set, else the public service.
std::string map_upstream_base();

class MapState {
 public:
  explicit MapState(MapPaths paths, MapStoresOptions options);

  const MapPaths& paths() const { return paths_; }
  // The base without its trailing "/": what the interface's address rewrite matches.
  const std::string& upstream_base() const { return options_.upstream_base; }

  // The stores, opened by the first caller; callers that arrive meanwhile wait for it. A failed
  // opening is not kept, so the next call tries again. Blocking.
  Result<std::shared_ptr<MapStores>, std::string> stores();

 private:
  const MapPaths paths_;
  MapStoresOptions options_;
  std::mutex mutex_;
  std::shared_ptr<MapStores> stores_;  // guarded by mutex_
};

}  // namespace quillory
