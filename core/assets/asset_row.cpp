#include "core/assets/asset_row.h"

#include "core/assets/column_read.h"
#include "core/assets/json_append.h"
#include "core/library/library_sql.h"
#include "core/assets/query_error.h"

namespace quillory {
AssetKind asset_kind_parse(std::string_view text) {
  if (text == "photo") return AssetKind::Photo;
  if (text == "video") return AssetKind::Video;
  if (text == "live_photo" || text == "live-photo") return AssetKind::LivePhoto;
  return AssetKind::Other;
}

std::string_view asset_kind_text(AssetKind kind) {
  switch (kind) {
    case AssetKind::Photo:
      return "photo";
    case AssetKind::Video:
      return "video";
    case AssetKind::LivePhoto:
      return "live_photo";
    case AssetKind::Other:
      break;
  }
  return "other";
}

Result<AssetRowColumns, LibraryError> asset_row_columns(const db::Statement& statement) {
  AssetRowColumns columns{};
  const std::pair<std::string_view, int*> wanted[] = {
      {"id", &columns.id},           {"kind", &columns.kind},
      {"width", &columns.width},     {"height", &columns.height},
      {"duration_ms", &columns.duration_ms}, {"capture_time", &columns.capture_time},
      {"orientation", &columns.orientation}, {"favorite", &columns.favorite},
      {"rating", &columns.rating},   {"has_edits", &columns.has_edits},
      {"missing", &columns.missing},
  };
  for (const auto& [name, slot] : wanted) {
    auto index = column_index(statement, name);
    if (!index) return make_unexpected(index.error());
    *slot = *index;
  }
  return columns;
}

Result<AssetRow, LibraryError> asset_row_decode(const db::Statement& statement, const AssetRowColumns& columns) {
  ColumnReads read(statement);
  const std::string id = read.get(columns.id, read_text);
  if (read.failure()) return make_unexpected(*read.failure());
  std::optional<Uuid> parsed = Uuid::parse(id);
  if (!parsed) return make_unexpected(invalid_data("assets.id is not a UUID"));
  AssetRow row;
  row.id = *parsed;
  row.kind = asset_kind_parse(read.get(columns.kind, read_text));
  row.width = fit_u32(read.get(columns.width, read_optional_int));
  row.height = fit_u32(read.get(columns.height, read_optional_int));
  row.duration_ms = fit_u32(read.get(columns.duration_ms, read_optional_int));
  row.capture_time = read.get(columns.capture_time, read_optional_int);
  row.orientation = fit_u32(read.get(columns.orientation, read_optional_int));
  row.favorite = read.get(columns.favorite, read_flag);
  row.rating = fit_u32(read.get(columns.rating, read_optional_int));
  row.has_edits = read.get(columns.has_edits, read_flag);
  row.missing = read.get(columns.missing, read_flag);
  if (read.failure()) return make_unexpected(*read.failure());
  return row;
}

Result<std::vector<Uuid>, LibraryError> asset_ids_decode(db::Statement& statement) {
  auto index = column_index(statement, "id");
  if (!index) return make_unexpected(index.error());
  std::vector<Uuid> ids;
  for (;;) {
    auto row = statement.step();
    if (!row) return make_unexpected(LibraryError(row.error()));
    if (!*row) return ids;
    auto text = read_text(statement, *index);
    if (!text) return make_unexpected(text.error());
    std::optional<Uuid> id = Uuid::parse(*text);
    if (!id) return make_unexpected(invalid_data("assets.id is not a UUID"));
    ids.push_back(*id);
  }
}

Json asset_kind_json(AssetKind kind) { return Json(asset_kind_text(kind)); }

namespace {

// The record's members in their order, listed once for its tree and its text.
template <class Member>
void asset_row_members(const AssetRow& row, Member&& member) {
  member("id", row.id.to_string());
  member("kind", asset_kind_text(row.kind));
  member("width", row.width);
  member("height", row.height);
  member("duration_ms", row.duration_ms);
  member("capture_time_unix_ms", row.capture_time);
  member("orientation", row.orientation);
  member("favorite", row.favorite);
  member("rating", row.rating);
  member("has_edits", row.has_edits);
  member("missing", row.missing);
}

}  // namespace

Json asset_row_json(const AssetRow& row) {
  Json out = Json::object();
  asset_row_members(row, [&out](std::string_view key, const auto& value) {
    json_append_unique(out, std::string(key), json_member_value(value));
  });
  return out;
}

void asset_row_write(JsonTextWriter& out, const AssetRow& row) {
  out.begin_object();
  asset_row_members(row, [&out](std::string_view key, const auto& value) { out.member(key, value); });
  out.end_object();
}

Json asset_rows_json(const std::vector<AssetRow>& rows) {
  Json out = Json::array();
  for (const AssetRow& row : rows) out.push_back(asset_row_json(row));
  return out;
}

}  // namespace quillory
