#pragma once
// The offline basemap pack: a read-only database of gzip resources by key, downloaded whole.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/map/map_error.h"
#include "core/map/store.h"

namespace quillory {

// Puts the pack at `file` in use when it opens and has a table "resources" (an empty one
// passes); otherwise logs "could not open the basemap pack" and keeps the pack as it was.
bool map_pack_open(MapStores& stores, const std::filesystem::path& file);

// The stored (gzip) bytes; none without a pack or without the key.
Result<std::optional<std::vector<std::uint8_t>>, MapError> map_pack_get(const MapStores& stores, std::string_view key);

}  // namespace quillory
