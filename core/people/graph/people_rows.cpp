#include "core/people/graph/people_rows.h"

#include <system_error>

#include "core/base/io_error.h"

namespace quillory {

Result<Uuid, LibraryError> stored_uuid_parse(std::string_view what, std::string_view text) {
  if (std::optional<Uuid> id = Uuid::parse(text)) return *id;
  return make_unexpected(LibraryError::io(
      {}, IoError::with_message(std::errc::illegal_byte_sequence,
                                "invalid uuid in " + std::string(what) + ": \"" + std::string(text) + "\"")));
}

Result<std::vector<std::string>, LibraryError> people_texts(db::Connection& connection, std::string_view sql,
                                                           std::initializer_list<library_sql::SqlParam> params) {
  auto statement = library_sql::prepare_bound(connection, sql, params);
  if (!statement) return make_unexpected(statement.error());
  std::vector<std::string> texts;
  for (;;) {
    auto more = library_sql::step(*statement);
    if (!more) return make_unexpected(more.error());
    if (!*more) return texts;
    texts.push_back(statement->column_text(0));
  }
}

}  // namespace quillory
