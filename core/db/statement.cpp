/*
 * Wraps one sqlite3_stmt: values are bound, step() moves from row to row, and the column readers
 * look at the current row. Failures are read from the database handle kept beside the statement,
 * right after the call that failed, because SQLite keeps only the latest error per connection.
 * Exactly one Statement owns the handle, and a moved-from one holds null, which sqlite3_finalize
 * accepts as a no-op. After stepping, reset() has to come before new values are bound.
 */
#include "core/db/statement.h"

#include <sqlite3.h>

#include <utility>

namespace quillory::db {

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    // The statement owned so far is finalized first; its handle would leak once stmt_ is
    // overwritten.
    sqlite3_finalize(stmt_);
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Status<DbError> Statement::check_bind(int rc) const {
  // An index outside the statement's parameters arrives here as an error too, for example 3 when
  // the SQL has only ?1 and ?2.
  if (rc == SQLITE_OK) return {};
  return make_unexpected(DbError::from_sqlite(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_)));
}

Status<DbError> Statement::bind_null(int index) { return check_bind(sqlite3_bind_null(stmt_, index)); }

Status<DbError> Statement::bind_int64(int index, std::int64_t value) {
  return check_bind(sqlite3_bind_int64(stmt_, index, value));
}

Status<DbError> Statement::bind_double(int index, double value) {
  return check_bind(sqlite3_bind_double(stmt_, index, value));
}

Status<DbError> Statement::bind_text(int index, std::string_view value) {
  // SQLite binds a null pointer as NULL, and an empty view may carry one.
  const char* text = value.data() == nullptr ? "" : value.data();
  return check_bind(sqlite3_bind_text64(stmt_, index, text, value.size(), SQLITE_TRANSIENT,
                                        SQLITE_UTF8));
}

Status<DbError> Statement::bind_blob(int index, std::span<const std::byte> value) {
  // A zero-length blob still binds as a blob, not as NULL.
  if (value.empty()) return check_bind(sqlite3_bind_zeroblob(stmt_, index, 0));
  // SQLITE_TRANSIENT makes SQLite take its own copy before the call returns.
  return check_bind(sqlite3_bind_blob64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT));
}

Status<DbError> Statement::bind_blob(int index, std::span<const std::uint8_t> value) {
  return bind_blob(index, std::as_bytes(value));
}

Result<bool, DbError> Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // sqlite3_reset returns the same error; resetting keeps the statement usable.
  DbError error = DbError::from_sqlite(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_));
  sqlite3_reset(stmt_);
  return make_unexpected(std::move(error));
}

// Rows are stepped over unread, and the first error ends the loop. The statement is not reset
// after success, so call reset() before binding again.
Status<DbError> Statement::run() {
  for (;;) {
    auto row = step();
    if (!row) return make_unexpected(std::move(row.error()));
    if (!*row) return {};
  }
}

void Statement::reset() { sqlite3_reset(stmt_); }

void Statement::clear_bindings() { sqlite3_clear_bindings(stmt_); }

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

std::string_view Statement::column_name(int index) const {
  // SQLite returns null when it runs out of memory, and building a string_view from null is
  // undefined.
  const char* name = sqlite3_column_name(stmt_, index);
  return name == nullptr ? std::string_view() : std::string_view(name);
}

// Ask for the type before reading the value: a reader that converts the column leaves SQLite's
// answer undefined afterwards.
ColumnType Statement::column_type(int index) const {
  switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER:
      return ColumnType::Integer;
    case SQLITE_FLOAT:
      return ColumnType::Real;
    case SQLITE_TEXT:
      return ColumnType::Text;
    case SQLITE_BLOB:
      return ColumnType::Blob;
    default:
      return ColumnType::Null;
  }
}

bool Statement::column_is_null(int index) const {
  return sqlite3_column_type(stmt_, index) == SQLITE_NULL;
}

// SQLite converts other types instead of failing: NULL reads as 0 and the text '12abc' as 12. Use
// column_optional_int64 where NULL must be told from 0.
std::int64_t Statement::column_int64(int index) const { return sqlite3_column_int64(stmt_, index); }

double Statement::column_double(int index) const { return sqlite3_column_double(stmt_, index); }

std::string Statement::column_text(int index) const { return std::string(column_text_view(index)); }

std::string_view Statement::column_text_view(int index) const {
  const auto* text = sqlite3_column_text(stmt_, index);
  if (text == nullptr) return {};
  // The size is asked after the text, since sqlite3_column_text may convert the value and so
  // change its length. Taking the size from SQLite also keeps text behind an embedded zero byte.
  const int size = sqlite3_column_bytes(stmt_, index);
  return std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
}

std::optional<std::string> Statement::column_optional_text(int index) const {
  // The null test comes first, because column_text turns NULL into an empty string.
  if (column_is_null(index)) return std::nullopt;
  return column_text(index);
}

std::optional<std::int64_t> Statement::column_optional_int64(int index) const {
  if (column_is_null(index)) return std::nullopt;
  return column_int64(index);
}

std::vector<std::uint8_t> Statement::column_blob(int index) const {
  const auto bytes = column_blob_view(index);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::span<const std::uint8_t> Statement::column_blob_view(int index) const {
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, index));
  const int size = sqlite3_column_bytes(stmt_, index);
  // SQLite gives a null pointer for a zero-length blob as well as for NULL, so both read as an
  // empty span; column_is_null tells them apart.
  if (data == nullptr || size <= 0) return {};
  return {data, static_cast<std::size_t>(size)};
}

}  // namespace quillory::db
