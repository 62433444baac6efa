#pragma once
// One prepared SQL statement: bind parameters (1-based, as in SQLite), step through the rows,
// read columns (0-based). Finalised when it goes out of scope. Only valid while its Connection is.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/db/db_error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace quillory::db {

// SQLite's storage class of one value.
enum class ColumnType { Integer, Real, Text, Blob, Null };

class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Binding: the index is SQLite's 1-based parameter number (?1, ?2, ...). Texts and blobs are
  // copied, so the argument need not outlive the call.
  Status<DbError> bind_null(int index);
  Status<DbError> bind_int64(int index, std::int64_t value);
  Status<DbError> bind_double(int index, double value);
  Status<DbError> bind_text(int index, std::string_view value);
  Status<DbError> bind_blob(int index, std::span<const std::byte> value);
  Status<DbError> bind_blob(int index, std::span<const std::uint8_t> value);

  // Runs the statement up to the next row: true when a row is ready to be read, false when the
  // statement is done.
  Result<bool, DbError> step();
  // Steps until done, for statements that return no rows that matter (INSERT, UPDATE, ...).
  Status<DbError> run();
  // Makes the statement ready to run again; bindings are kept unless clear_bindings is called.
  void reset();
  void clear_bindings();

  // Columns of the current row, 0-based.
  int column_count() const;
  // The result column's name as the statement gives it (its AS name, else SQLite's own).
  std::string_view column_name(int index) const;
  ColumnType column_type(int index) const;
  bool column_is_null(int index) const;
  std::int64_t column_int64(int index) const;
  double column_double(int index) const;
  std::string column_text(int index) const;  // empty for NULL
  // The text without a copy: valid until the statement steps, resets or reads the column as another type.
  std::string_view column_text_view(int index) const;  // empty for NULL
  std::optional<std::string> column_optional_text(int index) const;
  std::optional<std::int64_t> column_optional_int64(int index) const;
  std::vector<std::uint8_t> column_blob(int index) const;  // empty for NULL
  // The bytes without a copy, valid as long as column_text_view's text.
  std::span<const std::uint8_t> column_blob_view(int index) const;  // empty for NULL

 private:
  friend class Connection;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Status<DbError> check_bind(int rc) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace quillory::db
