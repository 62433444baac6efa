#pragma once
// The offline basemap pack: a read-only database of gzip resources by key, downloaded whole.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/map/map_error.h"
#include "core/map/store.h"

namespace quillory {

// The most bytes one stored resource of the pack may hold: far beyond any tile, glyph range or
// sprite, and little enough that a read is cheap. A larger one is refused unread.
inline constexpr std::size_t kMapPackResourceMaxBytes = std::size_t{16} << 20;

// Puts the pack at `file` in use when its bytes are the published ones (SHA-256 `expected`,
// hashed once for each size and modification time of the file), and it opens read-only with a
// plain table "resources" whose columns "key" and "data" are stored (an empty table passes; a
// view or computed columns do not); otherwise logs "could not open the basemap pack" and keeps
// the pack as it was.
bool map_pack_open(MapStores& stores, const std::filesystem::path& file, const std::string& expected);

// The stored (gzip) bytes; none without a pack or without the key; Corrupt for a resource larger
// than kMapPackResourceMaxBytes or not stored as bytes.
Result<std::optional<std::vector<std::uint8_t>>, MapError> map_pack_get(const MapStores& stores, std::string_view key);

}  // namespace quillory
