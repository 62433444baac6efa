#pragma once
// One cell of every grid (all assets, recents, trash, albums, search, memories): the asset row,
// read from the shared select list by column name, and its JSON form. What a page knows beyond
// the row travels beside `rows`, never inside the row object.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json_io.h"
#include "core/base/json_text.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/statement.h"
#include "core/library/library_error.h"

namespace quillory {

enum class AssetKind { Photo, Video, LivePhoto, Other };

// Exact text, case matters: "live-photo" is also a live photo, any unknown text is other.
AssetKind asset_kind_parse(std::string_view text);
std::string_view asset_kind_text(AssetKind kind);

// The columns every asset-row query selects from `assets a`, under these names.
inline constexpr std::string_view kAssetRowColumns =
    "a.id, a.kind, a.width, a.height, a.duration_ms, a.capture_time, a.orientation, a.favorite, a.rating, "
    "EXISTS(SELECT 1 FROM edits ed WHERE ed.asset_id = a.id) AS has_edits, "
    "a.missing_since IS NOT NULL AS missing";

struct AssetRow {
  Uuid id;
  AssetKind kind = AssetKind::Other;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  std::optional<std::uint32_t> duration_ms;
  std::optional<std::int64_t> capture_time;  // Unix ms, UTC
  std::optional<std::uint32_t> orientation;
  bool favorite = false;
  std::optional<std::uint32_t> rating;
  bool has_edits = false;
  bool missing = false;
  bool operator==(const AssetRow&) const = default;
};

// Where the row's columns sit in one prepared statement, found by name once before stepping.
struct AssetRowColumns {
  int id, kind, width, height, duration_ms, capture_time, orientation, favorite, rating, has_edits, missing;
};
Result<AssetRowColumns, LibraryError> asset_row_columns(const db::Statement& statement);

// The current row; an id that is not a UUID is "assets.id is not a UUID", a column of the wrong
// storage class a database error.
Result<AssetRow, LibraryError> asset_row_decode(const db::Statement& statement, const AssetRowColumns& columns);

// The `id` column of every remaining row, in row order; stops at the first that is not a UUID.
Result<std::vector<Uuid>, LibraryError> asset_ids_decode(db::Statement& statement);

Json asset_kind_json(AssetKind kind);
Json asset_row_json(const AssetRow& row);
Json asset_rows_json(const std::vector<AssetRow>& rows);
// The same record as text, as json_write_compact writes asset_row_json.
void asset_row_write(JsonTextWriter& out, const AssetRow& row);

}  // namespace quillory
