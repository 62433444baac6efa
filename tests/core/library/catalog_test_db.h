#pragma once
// Small query helpers for the catalogue tests: failures end the test with SQLite's message.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/connection.h"

namespace quillory::testing {

// Default connection settings (WAL, foreign keys, 5 s busy timeout) for a file.
inline db::ConnectionSettings db_settings_for(const std::filesystem::path& file) {
  db::ConnectionSettings settings;
  settings.file = file;
  return settings;
}

inline void exec_ok(db::Connection& connection, std::string_view sql) {
  auto done = connection.execute(sql);
  ASSERT_TRUE(done) << done.error().text() << "\n" << sql;
}

// The first column of every row, as text.
inline std::vector<std::string> column_texts(db::Connection& connection, std::string_view sql) {
  std::vector<std::string> out;
  auto statement = connection.prepare(sql);
  EXPECT_TRUE(statement) << (statement ? "" : statement.error().text());
  if (!statement) return out;
  for (;;) {
    auto row = statement->step();
    EXPECT_TRUE(row) << (row ? "" : row.error().text());
    if (!row || !*row) return out;
    out.push_back(statement->column_is_null(0) ? "NULL" : statement->column_text(0));
  }
}

inline std::int64_t query_int(db::Connection& connection, std::string_view sql) {
  auto statement = connection.prepare(sql);
  EXPECT_TRUE(statement) << (statement ? "" : statement.error().text());
  if (!statement) return -1;
  auto row = statement->step();
  EXPECT_TRUE(row && *row) << sql;
  return (row && *row) ? statement->column_int64(0) : -1;
}

// Makes SQLite refuse, from now on, every statement on `connection` that asks for `action` with
// arguments `what` and, when given, `value` (e.g. SQLITE_TRANSACTION "ROLLBACK", SQLITE_PRAGMA
// "foreign_keys" "ON"), so that a test can make a statement fail that otherwise never does.
inline void refuse_statements(db::Connection& connection, int action, const char* what,
                              const char* value = nullptr) {
  struct Refusal {
    int action;
    const char* what;
    const char* value;
  };
  static thread_local Refusal refusal;
  refusal = {action, what, value};
  sqlite3_set_authorizer(
      connection.handle(),
      [](void*, int asked, const char* first, const char* second, const char*, const char*) {
        const auto same = [](const char* a, const char* b) {
          return a != nullptr && sqlite3_stricmp(a, b) == 0;
        };
        const bool refused = asked == refusal.action && same(first, refusal.what) &&
                             (refusal.value == nullptr || same(second, refusal.value));
        return refused ? SQLITE_DENY : SQLITE_OK;
      },
      nullptr);
}

}  // namespace quillory::testing
