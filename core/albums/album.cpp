#include "core/albums/album.h"

namespace quillory {

Json album_to_json(const Album& album) {
  Json json = Json::object();
  json["id"] = album.id.to_string();
  json["name"] = album.name;
  json["kind"] = album.kind == AlbumKind::Smart ? "smart" : "manual";
  json["cover_asset_id"] = album.cover_asset_id ? Json(album.cover_asset_id->to_string()) : Json(nullptr);
  json["sort_order"] = album.sort_order;
  json["created_at_unix_ms"] = album.created_at_unix_ms;
  json["rule_json"] = json_or_null(album.rule_json);
  json["asset_count"] = album.asset_count;
  return json;
}

}  // namespace quillory
