#pragma once
// One cell of every grid (all assets, recents, trash, albums, search, memories): the asset row,
// read from the shared select list by column name, the reads that yield such rows, and its JSON
// form. What a page knows beyond the row travels beside `rows`, never inside the row object.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/json_io.h"
#include "core/base/json_text.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/connection.h"
#include "core/db/statement.h"
#include "core/library/library_error.h"
#include "core/library/library_sql.h"

namespace quillory {

enum class AssetKind { Photo, Video, LivePhoto, Other };

// Exact text, case matters: "live-photo" is also a live photo, any unknown text is other.
AssetKind asset_kind_parse(std::string_view text);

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

// A prepared read with its parameters bound, and the asset rows it yields.

using library_sql::prepare_bound;

// The rows that a page gathers, possibly from several statements, with an optional extra time
// column per row (import or trash time), keyed by the id text exactly as stored.
struct GatheredRows {
  std::vector<AssetRow> rows;
  std::vector<std::pair<std::string, std::int64_t>> times;
};

// Steps the statement to its end, decoding each row; `time_column` names the extra column to
// keep beside each row, when there is one.
Status<LibraryError> gather_asset_rows(db::Statement& statement, GatheredRows& into,
                                       std::optional<std::string_view> time_column = std::nullopt);

// Every row of the statement with its parameters bound, decoded in order.
Result<std::vector<AssetRow>, LibraryError> asset_rows_query(db::Connection& connection, std::string_view sql,
                                                             std::span<const library_sql::SqlParam> params);

}  // namespace quillory
