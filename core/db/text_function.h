#pragma once
// SQL functions of one text argument computed in C++. A value that is not text, or one the
// function cannot take (it answers none or throws), gives NULL: the statement never fails for
// a stored value.
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/db/connection.h"
#include "core/db/db_error.h"

namespace quillory::db {

using TextFunction = std::optional<std::string> (*)(std::string_view);

// Registers `function` under `name` on the connection; registering again replaces it.
Status<DbError> register_text_function(Connection& connection, const char* name, TextFunction function);

}  // namespace quillory::db
