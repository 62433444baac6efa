#pragma once
// The relative path by which the interface asks for a map resource (what follows the tile
// service's base address and a "/"), checked before anything is looked up, and the key it is
// stored under in the cache and found under in the basemap pack.
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/map/map_error.h"

namespace quillory {

inline constexpr std::size_t kMapPathMaxBytes = 512;

struct MapResourcePath {
  std::string key;
  std::string path;  // as the interface gave it; what the tile service is asked for
  // Tiles, glyphs and sprites come from disk first; style documents and the tile set
  // description ("planet") from the service first, so that they follow its updates.
  bool offline_first = true;
};

// Refuses empty, over-long and absolute paths, "#", "?" and "\" anywhere, and any ".." piece.
Result<MapResourcePath, MapError> map_resource_path_parse(std::string_view path);

}  // namespace quillory
