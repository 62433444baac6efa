/*
 * Lets a plain C++ function serve as an SQL function: registration stores its pointer as SQLite's
 * user data, and one shared callback casts it back and calls it for each value.
 */
#include "core/db/text_function.h"

#include <sqlite3.h>

namespace quillory::db {
namespace {

void call_text_function(sqlite3_context* context, int, sqlite3_value** argv) {
  auto* function = reinterpret_cast<TextFunction>(sqlite3_user_data(context));
  // Numbers and blobs are turned away before sqlite3_value_text could convert them to text.
  if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
    sqlite3_result_null(context);
    return;
  }
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const int size = sqlite3_value_bytes(argv[0]);
  std::optional<std::string> answer;
  try {
    answer = function(std::string_view(bytes, static_cast<std::size_t>(size)));
  } catch (...) {
    answer.reset();  // nothing may unwind through SQLite
  }
  if (!answer) {
    sqlite3_result_null(context);
    return;
  }
  // The answer dies when this function returns, so SQLite has to copy it. An empty answer gives an
  // empty text, not NULL.
  sqlite3_result_text64(context, answer->data(), answer->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

}  // namespace

Status<DbError> register_text_function(Connection& connection, const char* name, TextFunction function) {
  // SQLITE_DETERMINISTIC lets SQLite reuse results and allows the function in indexes, so equal
  // input must give equal output.
  const int rc = sqlite3_create_function_v2(connection.handle(), name, 1,
                                            SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                            reinterpret_cast<void*>(function), call_text_function, nullptr, nullptr,
                                            nullptr);
  if (rc != SQLITE_OK) return make_unexpected(connection.error(rc));
  return {};
}

}  // namespace quillory::db
