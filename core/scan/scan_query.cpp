#include "core/scan/scan_query.h"

#include <limits>

namespace quillory {

std::string ScanIndexError::message() const {
  switch (kind) {
    case Kind::Database:
      return "database error: " + text;
    case Kind::Library:
      return library.message();
    case Kind::BadAssetId:
      return "stored asset id is not a UUID: " + text;
    case Kind::BadQuad:
      return "stored quad of asset " + asset + " line " + std::to_string(line) + " is malformed";
  }
  return text;
}

ScanIndexError ScanIndexError::of_candidate(CandidateReadError error) {
  return ScanIndexError(error.bad_id ? Kind::BadAssetId : Kind::Database, std::move(error.text));
}

std::string scan_since_filter(const std::optional<std::int64_t>& since, int placeholder) {
  return since ? " AND imported_at >= ?" + std::to_string(placeholder) : std::string();
}

Result<std::uint32_t, std::string> scan_count(const db::Pool& pool, const std::string& sql,
                                              const std::optional<std::int64_t>& since) {
  auto connection = pool.acquire();
  if (!connection) return make_unexpected(connection.error().text());
  auto statement = (*connection)->prepare(sql);
  if (!statement) return make_unexpected(statement.error().text());
  if (since) {
    if (auto bound = statement->bind_int64(1, *since); !bound) return make_unexpected(bound.error().text());
  }
  auto row = statement->step();
  if (!row) return make_unexpected(row.error().text());
  const std::int64_t count = *row ? statement->column_int64(0) : 0;
  if (count < 0 || count > std::numeric_limits<std::uint32_t>::max()) return std::uint32_t{0};
  return static_cast<std::uint32_t>(count);
}

Status<ScanIndexError> scan_status_write(db::Connection& connection, const char* column, std::string_view status,
                                         const Uuid& asset_id) {
  const std::string id = asset_id.to_string();
  return db::SqlAs<ScanIndexError>::run(connection, "UPDATE assets SET " + std::string(column) + " = ?1 WHERE id = ?2",
                                        {status, std::string_view(id)});
}

Status<ScanIndexError> scan_status_write(const db::Pool& pool, const char* column, std::string_view status,
                                         const Uuid& asset_id) {
  auto connection = pool.acquire();
  if (!connection) return make_unexpected(ScanIndexError::database(connection.error().text()));
  return scan_status_write(**connection, column, status, asset_id);
}

Result<std::string, CandidateReadError> candidate_text(const db::Statement& row, int index, const char* name) {
  if (index >= row.column_count() || row.column_type(index) != db::ColumnType::Text) {
    return make_unexpected(CandidateReadError{false, std::string("column ") + name + " is missing or not text"});
  }
  return row.column_text(index);
}

Result<Uuid, CandidateReadError> candidate_id(const db::Statement& row, int index) {
  auto text = candidate_text(row, index, "id");
  if (!text) return make_unexpected(std::move(text.error()));
  auto id = Uuid::parse(*text);
  if (!id) return make_unexpected(CandidateReadError{true, std::move(*text)});
  return *id;
}

Status<CandidateReadError> scan_candidate_rows(const db::Pool& pool, const std::string& sql, std::uint32_t limit,
                                               const std::optional<std::int64_t>& since,
                                               const std::function<Status<CandidateReadError>(const db::Statement&)>& take) {
  auto failed = [](const db::DbError& error) { return make_unexpected(CandidateReadError{false, error.text()}); };
  auto connection = pool.acquire();
  if (!connection) return failed(connection.error());
  auto statement = (*connection)->prepare(sql);
  if (!statement) return failed(statement.error());
  Status<db::DbError> bound = statement->bind_int64(1, limit);
  if (bound && since) bound = statement->bind_int64(2, *since);
  if (!bound) return failed(bound.error());
  while (true) {
    auto row = statement->step();
    if (!row) return failed(row.error());
    if (!*row) return {};
    if (auto taken = take(*statement); !taken) return taken;
  }
}

}  // namespace quillory
