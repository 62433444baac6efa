#pragma once
// The map commands and their managed state: where the map databases live, the tile service's
// address, and the stores once the first map command has opened them.
#include <memory>
#include <mutex>
#include <string>

#include "app/dispatch/command_call.h"
#include "core/base/result.h"
#include "core/map/store.h"

namespace quillory {

// The map: one resource for the interface's map renderer, the storage status, clearing the
// resource cache, installing the offline basemap pack; and the "quillory-map" scheme's handler.
asio::awaitable<CommandOutcome> map_resource(CommandCall call);
asio::awaitable<CommandOutcome> map_storage_status(CommandCall call);
asio::awaitable<CommandOutcome> map_cache_clear(CommandCall call);
asio::awaitable<CommandOutcome> map_pack_download(CommandCall call);
// The tile service's base address, so that the interface rewrites the same addresses that the
// program fetches.
asio::awaitable<CommandOutcome> map_upstream_base(CommandCall call);

// Serves "/quillory-map/<resource path>" from the same stores as map_resource: 400 for a path
// that is refused, 404 for one no store holds, 500 for a storage fault.
void map_scheme_register(std::shared_ptr<MapState> state);

// The shell's managed state of the map commands: where the map databases live, the tile
// service's address, and the stores once the first map command has opened them.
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
