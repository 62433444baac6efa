#pragma once
// The catalogue's statements report every database failure as LibraryError::Database: the one
// SQL helper layer (core/db/sql.h) in the store's error.
#include <initializer_list>
#include <span>
#include <string_view>

#include "core/base/result.h"
#include "core/db/connection.h"
#include "core/db/sql.h"
#include "core/db/statement.h"
#include "core/library/library_error.h"

namespace quillory::library_sql {

using db::clamp_to_signed;
using db::read_unsigned;
using db::SqlParam;
using Sql = db::SqlAs<LibraryError>;

inline Result<db::Statement, LibraryError> prepare(db::Connection& connection, std::string_view sql) {
  return Sql::prepare(connection, sql);
}
// Lent from the connection's kept statements, for a text run on every call of a busy read.
inline Result<db::CachedStatement, LibraryError> prepare_cached(db::Connection& connection, std::string_view sql) {
  return Sql::prepare_cached(connection, sql);
}
inline Status<LibraryError> check(const Status<db::DbError>& done) { return Sql::check(done); }
// Any other result of the database layer (a pooled connection, a transaction, a row count, ...).
template <class T>
Result<T, LibraryError> check(Result<T, db::DbError> result) {
  return Sql::check(std::move(result));
}
inline Result<bool, LibraryError> step(db::Statement& statement) { return Sql::step(statement); }
// Binds ?1, ?2, ... in order.
inline Status<LibraryError> bind(db::Statement& statement, std::span<const SqlParam> params) {
  return Sql::bind(statement, params);
}
// Prepares the statement and binds ?1, ?2, ... in order, for the caller to step.
inline Result<db::Statement, LibraryError> prepare_bound(db::Connection& connection, std::string_view sql,
                                                         std::initializer_list<SqlParam> params) {
  return Sql::prepare_bound(connection, sql, params);
}
// Prepares the statement, binds ?1, ?2, ... in order and runs it to the end.
inline Status<LibraryError> run(db::Connection& connection, std::string_view sql,
                                std::initializer_list<SqlParam> params) {
  return Sql::run(connection, sql, params);
}

}  // namespace quillory::library_sql
