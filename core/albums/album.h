#pragma once
// An album as every album command and the album list answer it.
#include <cstdint>
#include <optional>
#include <string>

#include "core/base/json_io.h"
#include "core/base/uuid.h"

namespace quillory {

enum class AlbumKind { Manual, Smart };

struct Album {
  Uuid id;
  std::string name;
  AlbumKind kind = AlbumKind::Manual;
  std::optional<Uuid> cover_asset_id;
  std::int64_t sort_order = 0;
  std::int64_t created_at_unix_ms = 0;
  std::optional<std::string> rule_json;  // smart albums: the rule as JSON text
  std::int64_t asset_count = 0;
  bool operator==(const Album&) const = default;
};

// {"id", "name", "kind", "cover_asset_id", "sort_order", "created_at_unix_ms", "rule_json",
// "asset_count"}; absent values are null, the rule stays text.
Json album_to_json(const Album& album);

}  // namespace quillory
