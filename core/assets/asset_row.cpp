#include "core/assets/asset_row.h"

#include "core/assets/column_read.h"
#include "core/assets/assets.h"
#include "core/library/library_sql.h"

namespace quillory {

AssetKind asset_kind_parse(std::string_view text) {
  if (text == "photo") return AssetKind::Photo;
  if (text == "video") return AssetKind::Video;
  if (text == "live_photo" || text == "live-photo") return AssetKind::LivePhoto;
  return AssetKind::Other;
}

namespace {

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

}  // namespace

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
    auto row = library_sql::check(statement.step());
    if (!row) return make_unexpected(row.error());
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
constexpr auto asset_row_members = [](const AssetRow& row, auto&& member) {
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
};

}  // namespace

Json asset_row_json(const AssetRow& row) { return json_members_tree(row, asset_row_members); }

void asset_row_write(JsonTextWriter& out, const AssetRow& row) { json_members_write(out, row, asset_row_members); }

Json asset_rows_json(const std::vector<AssetRow>& rows) {
  Json out = Json::array();
  for (const AssetRow& row : rows) out.push_back(asset_row_json(row));
  return out;
}

Status<LibraryError> gather_asset_rows(db::Statement& statement, GatheredRows& into,
                                       std::optional<std::string_view> time_column) {
  auto columns = asset_row_columns(statement);
  if (!columns) return make_unexpected(columns.error());
  std::optional<int> time_index;
  if (time_column) {
    auto index = column_index(statement, *time_column);
    if (!index) return make_unexpected(index.error());
    time_index = *index;
  }
  for (;;) {
    auto more = library_sql::step(statement);
    if (!more) return make_unexpected(more.error());
    if (!*more) return {};
    auto row = asset_row_decode(statement, *columns);
    if (!row) return make_unexpected(row.error());
    into.rows.push_back(*row);
    if (time_index) {
      auto at = read_int(statement, *time_index);
      if (!at) return make_unexpected(at.error());
      into.times.emplace_back(statement.column_text(columns->id), *at);
    }
  }
}

Result<std::vector<AssetRow>, LibraryError> asset_rows_query(db::Connection& connection, std::string_view sql,
                                                             std::span<const library_sql::SqlParam> params) {
  auto statement = library_sql::prepare(connection, sql);
  if (!statement) return make_unexpected(statement.error());
  if (auto bound = library_sql::bind(*statement, params); !bound) return make_unexpected(bound.error());
  GatheredRows gathered;
  if (auto read = gather_asset_rows(*statement, gathered); !read) return make_unexpected(read.error());
  return std::move(gathered.rows);
}

}  // namespace quillory
