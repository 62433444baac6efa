#include "app/commands/map_state.h"

#include <cstdlib>

namespace quillory {

namespace {

// OpenFreeMap: public, keyless, and laid out as the interface asks (styles/positron, styles/dark,
// the tile set "planet", fonts/..., sprites/...). Its terms of use apply.
constexpr std::string_view kDefaultTilesBase = "https://tiles.openfreemap.org";

}  // namespace

std::string map_upstream_base() {
  const char* value = std::getenv("QUILLORY_MAP_TILES_URL");
  return value != nullptr && *value != '\0' ? std::string(value) : std::string(kDefaultTilesBase);
}

MapState::MapState(MapPaths paths, MapStoresOptions options) : paths_(std::move(paths)), options_(std::move(options)) {
  options_.upstream_base = map_base_trimmed(std::move(options_.upstream_base));
}

Result<std::shared_ptr<MapStores>, std::string> MapState::stores() {
  std::lock_guard lock(mutex_);
  if (stores_) return stores_;
  Result<std::shared_ptr<MapStores>, std::string> opened = map_stores_open(paths_, options_);
  if (opened) stores_ = *opened;
  return opened;
}

}  // namespace quillory
