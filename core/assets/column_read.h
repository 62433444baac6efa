#pragma once
// Reading result columns by name with the catalogue's storage rules: an integer column must hold
// an integer (or NULL where it may be absent), a text column text. Texts are returned as valid
// UTF-8: bytes that are not (rows written by other computers' programs) become U+FFFD, so every
// answer can be written as JSON.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/db/statement.h"
#include "core/library/library_error.h"

namespace quillory {

// The index of the result column named `name`; a database error when the statement has none.
Result<int, LibraryError> column_index(const db::Statement& statement, std::string_view name);

Result<std::optional<std::int64_t>, LibraryError> read_optional_int(const db::Statement& statement, int index);
Result<std::int64_t, LibraryError> read_int(const db::Statement& statement, int index);
// Non-zero is true; zero and NULL are false.
Result<bool, LibraryError> read_flag(const db::Statement& statement, int index);
Result<std::optional<double>, LibraryError> read_optional_real(const db::Statement& statement, int index);
Result<std::string, LibraryError> read_text(const db::Statement& statement, int index);
Result<std::optional<std::string>, LibraryError> read_optional_text(const db::Statement& statement, int index);

// Reads columns one after another; after the first failure it reads nothing more and keeps that
// failure, so a decode reads its fields in order and checks once at the end.
class ColumnReads {
 public:
  explicit ColumnReads(const db::Statement& statement) : statement_(statement) {}

  template <class T>
  T get(int index, Result<T, LibraryError> (*read)(const db::Statement&, int)) {
    if (failure_) return T{};
    auto value = read(statement_, index);
    if (!value) {
      failure_ = value.error();
      return T{};
    }
    return std::move(*value);
  }
  template <class T>
  T get(std::string_view name, Result<T, LibraryError> (*read)(const db::Statement&, int)) {
    if (failure_) return T{};
    auto index = column_index(statement_, name);
    if (!index) {
      failure_ = index.error();
      return T{};
    }
    return get(*index, read);
  }
  const std::optional<LibraryError>& failure() const { return failure_; }

 private:
  const db::Statement& statement_;
  std::optional<LibraryError> failure_;
};

// A stored value kept only when it fits an unsigned 32-bit field; anything else is absent.
std::optional<std::uint32_t> fit_u32(std::optional<std::int64_t> stored);

}  // namespace quillory
