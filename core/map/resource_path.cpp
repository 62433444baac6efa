#include "core/map/resource_path.h"

#include <vector>

namespace quillory {

namespace {

std::vector<std::string_view> pieces_of(std::string_view path) {
  std::vector<std::string_view> pieces;
  std::size_t from = 0;
  for (;;) {
    const std::size_t slash = path.find('/', from);
    pieces.push_back(path.substr(from, slash == std::string_view::npos ? std::string_view::npos : slash - from));
    if (slash == std::string_view::npos) return pieces;
    from = slash + 1;
  }
}

// Tiles are addressed as planet/<version>/z/x/y; the version changes with every rebuild of the
// service's tiles, so it is left out of the key and a tile stays found across versions.
std::string key_of(std::string_view path, const std::vector<std::string_view>& pieces) {
  if (pieces.size() == 5 && pieces[0] == "planet") {
    return std::string("planet/") + std::string(pieces[2]) + "/" + std::string(pieces[3]) + "/" +
           std::string(pieces[4]);
  }
  return std::string(path);
}

}  // namespace

Result<MapResourcePath, MapError> map_resource_path_parse(std::string_view path) {
  if (path.empty()) return make_unexpected(MapError::invalid_path("empty"));
  if (path.size() > kMapPathMaxBytes) return make_unexpected(MapError::invalid_path("too long"));
  if (path.front() == '/') return make_unexpected(MapError::invalid_path("absolute"));
  if (path.find_first_of("#?\\") != std::string_view::npos) {
    return make_unexpected(MapError::invalid_path("backslash, query or fragment"));
  }
  const std::vector<std::string_view> pieces = pieces_of(path);
  for (const std::string_view piece : pieces) {
    if (piece == "..") return make_unexpected(MapError::invalid_path("parent segment"));
  }
  const bool network_first = path == "planet" || (path.size() >= 7 && path.starts_with("styles/"));
  return MapResourcePath{key_of(path, pieces), std::string(path), !network_first};
}

}  // namespace quillory
