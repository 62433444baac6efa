#pragma once
// The one layer of statement helpers over Connection and Statement: bind ?1, ?2, ... from a
// list, prepare-and-bind, run to the end, and `SqlAs<E>`, the same helpers reporting a database
// failure as the calling module's error E (built from the DbError by E's own constructor).
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/base/result.h"
#include "core/db/connection.h"
#include "core/db/db_error.h"
#include "core/db/statement.h"

namespace quillory::db {

// Unsigned 64-bit values live in signed columns: larger ones are kept at the signed maximum.
inline std::int64_t clamp_to_signed(std::uint64_t value) {
  return value > std::uint64_t{INT64_MAX} ? INT64_MAX : static_cast<std::int64_t>(value);
}
// ... and a negative stored value reads back as 0.
inline std::uint64_t read_unsigned(std::int64_t stored) { return stored < 0 ? 0 : static_cast<std::uint64_t>(stored); }

// One bound parameter: NULL, an integer, a text or a blob.
using SqlParam = std::variant<std::monostate, std::int64_t, std::string_view, std::span<const std::uint8_t>>;

// Binds ?1, ?2, ... in order.
inline Status<DbError> bind(Statement& statement, std::span<const SqlParam> params) {
  int index = 1;
  for (const auto& param : params) {
    Status<DbError> bound;
    if (const auto* n = std::get_if<std::int64_t>(&param)) {
      bound = statement.bind_int64(index, *n);
    } else if (const auto* text = std::get_if<std::string_view>(&param)) {
      bound = statement.bind_text(index, *text);
    } else if (const auto* blob = std::get_if<std::span<const std::uint8_t>>(&param)) {
      bound = statement.bind_blob(index, *blob);
    } else {
      bound = statement.bind_null(index);
    }
    if (!bound) return bound;
    ++index;
  }
  return {};
}

namespace detail {
// Prepares the statement and binds ?1, ?2, ... in order, for the caller to step. (Apart, so that
// an unqualified prepare_bound on a Connection finds the caller's own by name, not this one.)
inline Result<Statement, DbError> prepare_bound(Connection& connection, std::string_view sql,
                                                std::initializer_list<SqlParam> params) {
  auto statement = connection.prepare(sql);
  if (!statement) return make_unexpected(statement.error());
  if (auto bound = bind(*statement, std::span(params.begin(), params.size())); !bound) {
    return make_unexpected(bound.error());
  }
  return std::move(*statement);
}
}  // namespace detail

// Prepares the statement, binds ?1, ?2, ... in order and runs it to the end.
inline Status<DbError> run(Connection& connection, std::string_view sql, std::initializer_list<SqlParam> params) {
  auto statement = detail::prepare_bound(connection, sql, params);
  if (!statement) return make_unexpected(statement.error());
  return statement->run();
}

// A module error that reads a database failure as its own.
template <class E>
concept FromDbError = std::constructible_from<E, const DbError&>;

// The helpers above for a module whose functions return E: each failure becomes E(error).
template <FromDbError E>
struct SqlAs {
  template <class T>
  static Result<T, E> check(Result<T, DbError> result) {
    if (!result) return make_unexpected(E(result.error()));
    return std::move(*result);
  }
  static Status<E> check(const Status<DbError>& done) {
    if (!done) return make_unexpected(E(done.error()));
    return {};
  }
  static Result<Statement, E> prepare(Connection& connection, std::string_view sql) {
    return check(connection.prepare(sql));
  }
  static Result<CachedStatement, E> prepare_cached(Connection& connection, std::string_view sql) {
    return check(connection.prepare_cached(sql));
  }
  static Result<bool, E> step(Statement& statement) { return check(statement.step()); }
  static Status<E> bind(Statement& statement, std::span<const SqlParam> params) {
    return check(db::bind(statement, params));
  }
  static Result<Statement, E> prepare_bound(Connection& connection, std::string_view sql,
                                            std::initializer_list<SqlParam> params) {
    return check(detail::prepare_bound(connection, sql, params));
  }
  static Status<E> run(Connection& connection, std::string_view sql, std::initializer_list<SqlParam> params) {
    return check(db::run(connection, sql, params));
  }
};

// LIKE patterns that match a text literally: backslash, percent and underscore lose their
// meaning behind a backslash, so the statement names ESCAPE '\'.
inline std::string like_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\' || c == '%' || c == '_') out += '\\';
    out += c;
  }
  return out;
}

// A pattern that matches every text containing `text`.
inline std::string like_contains(std::string_view text) { return "%" + like_escaped(text) + "%"; }

}  // namespace quillory::db
