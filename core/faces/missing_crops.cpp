/*
 * Reads the faces joined to their photos, drops those whose crop file is already on disk, and
 * gathers the rest into one group per photo. The grouping compares a row with the last group
 * alone, so it depends on the query's sort order. From such a group the decode edge is then worked
 * out as the largest one its boxes ask for.
 */
#include "core/faces/missing_crops.h"

#include <algorithm>

#include "core/faces/face_crop_file.h"
#include "core/library/library_sql.h"
#include "core/people/graph/people_rows.h"

namespace quillory {
namespace {

// Sorting by photo first puts one photo's faces on neighbouring rows, as the grouping needs. The
// columns are read by position: 0 and 1 the ids, 2 to 5 the box, 6 the hash.
constexpr std::string_view kSelect =
    "SELECT f.id, f.asset_id, f.bbox_x, f.bbox_y, f.bbox_w, f.bbox_h, a.original_hash FROM faces f "
    "JOIN assets a ON a.id = f.asset_id ORDER BY f.asset_id ASC, f.id ASC";

// A box value as a number; NULL reads as 0, text or bytes are no number.
Result<double, LibraryError> box_value(const db::Statement& row, int column) {
  switch (row.column_type(column)) {
    case db::ColumnType::Null:
      return 0.0;
    case db::ColumnType::Integer:
    case db::ColumnType::Real:
      return row.column_double(column);
    default:
      return make_unexpected(LibraryError::database("face box column " + std::string(row.column_name(column)) +
                                                    " holds a value that is not a number"));
  }
}

}  // namespace

Result<std::vector<CropAsset>, LibraryError> faces_missing_crops(const db::Pool& pool,
                                                                 const std::filesystem::path& root) {
  auto connection = pool.acquire();
  if (!connection) return make_unexpected(LibraryError(connection.error()));
  auto rows = library_sql::prepare(**connection, kSelect);
  if (!rows) return make_unexpected(rows.error());
  std::vector<CropAsset> assets;
  for (;;) {
    auto more = library_sql::step(*rows);
    if (!more) return make_unexpected(more.error());
    if (!*more) return assets;
    auto face = stored_uuid_parse("faces.id", rows->column_text_view(0));
    if (!face) return make_unexpected(face.error());
    std::optional<ContentHash> hash;
    if (rows->column_type(6) == db::ColumnType::Blob) hash = ContentHash::from_bytes(rows->column_blob(6));
    // Skipping here, before the photo's id and the box are read, means that a bad value there
    // cannot fail the selection for a face that needs no crop.
    if (!hash || face_crop_path_if_exists(root, *hash, *face)) continue;
    auto asset = stored_uuid_parse("faces.asset_id", rows->column_text_view(1));
    if (!asset) return make_unexpected(asset.error());
    CropFace crop{*face, {}};
    // In the order of columns 2 to 5, so that column 4 lands in box[2], the width.
    double* const box[] = {&crop.box.x, &crop.box.y, &crop.box.w, &crop.box.h};
    for (int column = 2; column < 6; ++column) {
      auto value = box_value(*rows, column);
      if (!value) return make_unexpected(value.error());
      *box[column - 2] = *value;
    }
    // Rows of photos A, A, B give two groups, with two faces and one. A group is opened just
    // before its first face is added, which keeps it from ever being empty.
    if (assets.empty() || assets.back().asset != *asset) assets.push_back(CropAsset{*asset, *hash, {}});
    assets.back().faces.push_back(crop);
  }
}

// The largest need wins: faces asking for 800 and 1200 give 1200. Without faces the result is 0.
std::uint32_t crop_asset_decode_edge(const CropAsset& asset) {
  std::uint32_t edge = 0;
  for (const CropFace& face : asset.faces) edge = std::max(edge, crop_decode_edge(face.box));
  return edge;
}

}  // namespace quillory
