#include "core/assets/row_query.h"

#include "core/assets/column_read.h"

namespace quillory {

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
