/*
 * Checks a result column's storage type before reading it, because SQLite's own accessors would
 * silently convert a mismatched value. The readers share one signature so that ColumnReads can
 * take them as function pointers, and they keep no state. The statement must be standing on a row
 * when they are called.
 */
#include "core/assets/column_read.h"

#include <limits>

#include "core/base/path_text.h"

namespace quillory {
namespace {

std::string_view type_name(db::ColumnType type) {
  switch (type) {
    case db::ColumnType::Integer:
      return "an integer";
    case db::ColumnType::Real:
      return "a real";
    case db::ColumnType::Text:
      return "a text";
    case db::ColumnType::Blob:
      return "a blob";
    case db::ColumnType::Null:
      break;
  }
  return "NULL";
}

// Builds messages such as "column rating holds a text where an integer is expected"; the type
// names carry their article for this.
LibraryError wrong_type(const db::Statement& statement, int index, std::string_view expected) {
  return LibraryError::database("column " + std::string(statement.column_name(index)) + " holds " +
                                std::string(type_name(statement.column_type(index))) + " where " +
                                std::string(expected) + " is expected");
}

}  // namespace

Result<int, LibraryError> column_index(const db::Statement& statement, std::string_view name) {
  const int count = statement.column_count();
  for (int i = 0; i < count; ++i) {
    // The match is exact, and the first column wins when two share a name.
    if (statement.column_name(i) == name) return i;
  }
  return make_unexpected(LibraryError::database("no result column named " + std::string(name)));
}

Result<std::optional<std::int64_t>, LibraryError> read_optional_int(const db::Statement& statement, int index) {
  switch (statement.column_type(index)) {
    case db::ColumnType::Null:
      return std::optional<std::int64_t>();
    case db::ColumnType::Integer:
      return std::optional<std::int64_t>(statement.column_int64(index));
    default:
      // A real is refused even when it is whole, such as 3.0.
      return make_unexpected(wrong_type(statement, index, "an integer"));
  }
}

Result<std::int64_t, LibraryError> read_int(const db::Statement& statement, int index) {
  if (statement.column_type(index) != db::ColumnType::Integer) {
    return make_unexpected(wrong_type(statement, index, "an integer"));
  }
  return statement.column_int64(index);
}

Result<bool, LibraryError> read_flag(const db::Statement& statement, int index) {
  auto value = read_optional_int(statement, index);
  if (!value) return make_unexpected(value.error());
  // NULL arrives as an empty optional and counts as 0; a text or real has already failed above.
  return value->value_or(0) != 0;
}

Result<std::optional<double>, LibraryError> read_optional_real(const db::Statement& statement, int index) {
  switch (statement.column_type(index)) {
    case db::ColumnType::Null:
      return std::optional<double>();
    case db::ColumnType::Real:
    // Integers are accepted as well, so a stored 4 reads as 4.0.
    case db::ColumnType::Integer:
      return std::optional<double>(statement.column_double(index));
    default:
      return make_unexpected(wrong_type(statement, index, "a real"));
  }
}

Result<std::string, LibraryError> read_text(const db::Statement& statement, int index) {
  // NULL fails here too, so columns that may be absent need the optional reader, which tests for
  // NULL first.
  if (statement.column_type(index) != db::ColumnType::Text) {
    return make_unexpected(wrong_type(statement, index, "a text"));
  }
  return utf8_lossy(statement.column_text(index));
}

Result<std::optional<std::string>, LibraryError> read_optional_text(const db::Statement& statement, int index) {
  if (statement.column_type(index) == db::ColumnType::Null) return std::optional<std::string>();
  auto text = read_text(statement, index);
  if (!text) return make_unexpected(text.error());
  return std::optional<std::string>(std::move(*text));
}

std::optional<std::uint32_t> fit_u32(std::optional<std::int64_t> stored) {
  // The range is checked before the cast, which would otherwise wrap: 4294967295 is kept, while
  // 4294967296 and -1 become absent.
  if (!stored || *stored < 0 || *stored > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(*stored);
}

}  // namespace quillory
