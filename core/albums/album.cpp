/*
 * Turns an Album into a JSON object with a fixed set of keys: ids become text, and a missing cover
 * or rule is written as null, not left out.
 */
#include "core/albums/album.h"

namespace quillory {

Json album_to_json(const Album& album) {
  return json_object({
      {"id", album.id.to_string()},
      {"name", album.name},
      {"kind", album.kind == AlbumKind::Smart ? "smart" : "manual"},
      {"cover_asset_id", album.cover_asset_id ? Json(album.cover_asset_id->to_string()) : Json(nullptr)},
      {"sort_order", album.sort_order},
      {"created_at_unix_ms", album.created_at_unix_ms},
      {"rule_json", json_or_null(album.rule_json)},
      {"asset_count", album.asset_count},
  });
}

}  // namespace quillory
