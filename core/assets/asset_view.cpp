#include "core/assets/asset_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/assets/asset_row.h"
#include "core/assets/column_read.h"
#include "core/base/path_text.h"
#include "core/library/library.h"
#include "core/library/library_paths.h"
#include "core/library/library_sql.h"
#include "core/oplog/store.h"

namespace quillory {
namespace {

constexpr std::string_view kViewSql =
    "SELECT a.id, a.kind, a.original_path, a.filename, a.mime_type, a.size_bytes, "
    "a.width, a.height, a.duration_ms, a.capture_time, a.orientation, "
    "a.favorite, a.rating, a.latitude, a.longitude, a.place, "
    "a.imported_at, a.deleted_at, e.json AS exif_json, "
    "EXISTS(SELECT 1 FROM thumbs t WHERE t.asset_id = a.id) AS has_thumbs, "
    "EXISTS(SELECT 1 FROM edits ed WHERE ed.asset_id = a.id) AS has_edits, "
    "a.missing_since, a.raw_data_damaged "
    "FROM assets a LEFT JOIN exif e ON e.asset_id = a.id WHERE a.id = ?1";

Json sorted_members(const Json& value) {
  if (value.is_array()) {
    Json out = Json::array();
    for (const Json& item : value) out.push_back(sorted_members(item));
    return out;
  }
  if (!value.is_object()) return value;
  std::vector<const std::string*> names;
  names.reserve(value.size());
  for (auto it = value.begin(); it != value.end(); ++it) names.push_back(&it.key());
  std::sort(names.begin(), names.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
  Json out = Json::object();
  for (const std::string* name : names) out[*name] = sorted_members(value.at(*name));
  return out;
}

Json real_json(const std::optional<double>& value) {
  return value && std::isfinite(*value) ? Json(*value) : Json(nullptr);
}

Result<AssetView, LibraryError> view_decode(const db::Statement& statement, const Library& library, const Uuid& id) {
  ColumnReads read(statement);
  AssetView view;
  view.id = id;
  view.kind = asset_kind_parse(read.get("kind", read_text));
  const std::string original_path = read.get("original_path", read_text);
  view.original_path = path_text(library_path_resolve(library.root, original_path));
  view.filename = read.get("filename", read_text);
  view.mime_type = read.get("mime_type", read_optional_text);
  const std::optional<std::int64_t> size = read.get("size_bytes", read_optional_int);
  if (size && *size >= 0) view.size_bytes = static_cast<std::uint64_t>(*size);
  view.width = fit_u32(read.get("width", read_optional_int));
  view.height = fit_u32(read.get("height", read_optional_int));
  view.duration_ms = fit_u32(read.get("duration_ms", read_optional_int));
  view.capture_time = read.get("capture_time", read_optional_int);
  view.orientation = fit_u32(read.get("orientation", read_optional_int));
  view.favorite = read.get("favorite", read_flag);
  view.rating = fit_u32(read.get("rating", read_optional_int));
  view.latitude = read.get("latitude", read_optional_real);
  view.longitude = read.get("longitude", read_optional_real);
  view.place = read.get("place", read_optional_text);
  view.imported_at = read.get("imported_at", read_int);
  view.deleted_at = read.get("deleted_at", read_optional_int);
  view.exif = exif_object(read.get("exif_json", read_optional_text));
  view.has_thumbs = read.get("has_thumbs", read_flag);
  view.has_edits = read.get("has_edits", read_flag);
  view.missing_since = read.get("missing_since", read_optional_int);
  view.raw_data_damaged = read.get("raw_data_damaged", read_flag);
  if (read.failure()) return make_unexpected(*read.failure());
  return view;
}

}  // namespace

Json exif_object(const std::optional<std::string>& stored) {
  if (!stored) return Json::object();
  // The text was made valid UTF-8 when read, so a stray byte costs that character, not the rest.
  Json parsed = Json::parse(*stored, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return Json::object();
  return sorted_members(parsed);
}

Result<std::optional<AssetView>, LibraryError> asset_view_load(const Library& library, const Uuid& id) {
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  const std::string id_text = id.to_string();
  auto statement = prepare_bound(**connection, kViewSql, {std::string_view(id_text)});
  if (!statement) return make_unexpected(statement.error());
  auto row = library_sql::step(*statement);
  if (!row) return make_unexpected(row.error());
  if (!*row) return std::optional<AssetView>();
  auto view = view_decode(*statement, library, id);
  if (!view) return make_unexpected(view.error());
  return std::optional<AssetView>(std::move(*view));
}

Json asset_view_json(const AssetView& view) {
  return json_object({
      {"id", view.id.to_string()},
      {"kind", asset_kind_json(view.kind)},
      {"original_path", view.original_path},
      {"filename", view.filename},
      {"mime_type", json_or_null(view.mime_type)},
      {"size_bytes", json_or_null(view.size_bytes)},
      {"width", json_or_null(view.width)},
      {"height", json_or_null(view.height)},
      {"duration_ms", json_or_null(view.duration_ms)},
      {"capture_time_unix_ms", json_or_null(view.capture_time)},
      {"orientation", json_or_null(view.orientation)},
      {"favorite", view.favorite},
      {"rating", json_or_null(view.rating)},
      {"latitude", real_json(view.latitude)},
      {"longitude", real_json(view.longitude)},
      {"place", json_or_null(view.place)},
      {"imported_at_unix_ms", view.imported_at},
      {"deleted_at_unix_ms", json_or_null(view.deleted_at)},
      {"has_thumbs", view.has_thumbs},
      {"has_edits", view.has_edits},
      {"missing_since_unix_ms", json_or_null(view.missing_since)},
      {"raw_data_damaged", view.raw_data_damaged},
      {"exif", view.exif},
  });
}

Result<std::optional<ContentHash>, LibraryError> asset_content_hash(const Library& library, const Uuid& asset_id) {
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  return store_asset_hash_by_id(**connection, asset_id);
}

Result<std::optional<Uuid>, LibraryError> asset_id_for_hash(const Library& library, const ContentHash& hash) {
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  return store_asset_id_by_hash(**connection, hash);
}

}  // namespace quillory
