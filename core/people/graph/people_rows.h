#pragma once
// Reading the ids that the people tables store. Every id there is UUID text; one that is not
// makes the reading operation fail (an Io error with an empty path) before it writes anything
// that depends on it.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/connection.h"
#include "core/db/statement.h"
#include "core/library/library_error.h"
#include "core/library/library_sql.h"

namespace quillory {

// `what` names the column, for the message.
Result<Uuid, LibraryError> stored_uuid_parse(std::string_view what, std::string_view text);

// The canonical text of the id, when there is one.
inline std::optional<std::string> id_text(const std::optional<Uuid>& id) {
  if (!id) return std::nullopt;
  return id->to_string();
}

// The text, or NULL when there is none.
inline library_sql::SqlParam text_or_null(const std::optional<std::string>& text) {
  return text ? library_sql::SqlParam(std::string_view(*text)) : library_sql::SqlParam(std::monostate{});
}

// The first column of every row, read to the end before the caller looks at any; NULL reads as
// the empty text.
Result<std::vector<std::string>, LibraryError> people_texts(db::Connection& connection, std::string_view sql,
                                                           std::initializer_list<library_sql::SqlParam> params);

}  // namespace quillory
