/*
 * Reads the two change counters that decide whether a kept answer is still current. Both readers
 * pass a fixed query to one helper, which takes the first column of a single row.
 */
#include "core/assets/generation_cache.h"

#include "core/library/library_sql.h"
#include "core/assets/column_read.h"

namespace quillory {
namespace {

Result<std::int64_t, LibraryError> generation_read(db::Connection& connection, std::string_view sql) {
  auto statement = library_sql::prepare(connection, sql);
  if (!statement) return make_unexpected(statement.error());
  auto row = library_sql::step(*statement);
  if (!row) return make_unexpected(row.error());
  // Each counter is a row with id 1, so a missing row is reported as a database error and not read
  // as generation 0.
  if (!*row) return make_unexpected(LibraryError::database("the catalogue has no change generation"));
  return read_int(*statement, 0);
}

}  // namespace

Result<std::int64_t, LibraryError> catalog_generation(db::Connection& connection) {
  return generation_read(connection, "SELECT value FROM catalog_generation WHERE id = 1");
}

Result<std::int64_t, LibraryError> rule_generation(db::Connection& connection) {
  return generation_read(connection, "SELECT value FROM rule_generation WHERE id = 1");
}

}  // namespace quillory
