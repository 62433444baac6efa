#pragma once
// A prepared read with its parameters bound, and the asset rows it yields.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/result.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"
#include "core/library/library_sql.h"
#include "core/assets/asset_row.h"

namespace quillory {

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
