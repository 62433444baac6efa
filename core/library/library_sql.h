#pragma once
// The store's statements report every database failure as LibraryError::Database.
#include <initializer_list>
#include <span>
#include <string_view>

#include "core/base/result.h"
#include "core/db/connection.h"
#include "core/db/sql_step.h"
#include "core/db/statement.h"
#include "core/library/library_error.h"

namespace quillory::library_sql {

using db::clamp_to_signed;
using db::read_unsigned;
using db::SqlParam;

inline Result<db::Statement, LibraryError> prepare(db::Connection& connection, std::string_view sql) {
  auto statement = connection.prepare(sql);
  if (!statement) return make_unexpected(LibraryError(statement.error()));
  return std::move(*statement);
}

inline Status<LibraryError> check(const Status<db::DbError>& done) {
  if (!done) return make_unexpected(LibraryError(done.error()));
  return {};
}

inline Result<bool, LibraryError> step(db::Statement& statement) {
  auto row = statement.step();
  if (!row) return make_unexpected(LibraryError(row.error()));
  return *row;
}

// Binds ?1, ?2, ... in order.
inline Status<LibraryError> bind(db::Statement& statement, std::span<const SqlParam> params) {
  return check(db::bind(statement, params));
}

// Prepares the statement and binds ?1, ?2, ... in order, for the caller to step.
inline Result<db::Statement, LibraryError> prepare_bound(db::Connection& connection, std::string_view sql,
                                                         std::initializer_list<SqlParam> params) {
  auto statement = prepare(connection, sql);
  if (!statement) return make_unexpected(statement.error());
  if (auto bound = library_sql::bind(*statement, std::span(params.begin(), params.size())); !bound) {
    return make_unexpected(bound.error());
  }
  return std::move(*statement);
}

// Prepares the statement, binds ?1, ?2, ... in order and runs it to the end.
inline Status<LibraryError> run(db::Connection& connection, std::string_view sql,
                                std::initializer_list<SqlParam> params) {
  return check(db::run(connection, sql, params));
}

}  // namespace quillory::library_sql
