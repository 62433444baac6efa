#pragma once
// A failure of the SQLite layer: SQLite's own result code and message, a failure of the pool
// itself (no connection free in time, pool closed), or the migration runner's refusal.
#include <string>

namespace quillory::db {

enum class DbErrorKind {
  Sqlite,        // SQLite refused: `code` and `message` are SQLite's
  PoolTimedOut,  // no connection became free within the pool's acquire time-out
  PoolClosed,    // the pool was closed while the caller asked for a connection
  Migration,     // the schema could not be brought up to date: `message` says which step and why
};

struct DbError {
  DbErrorKind kind = DbErrorKind::Sqlite;
  int code = 0;  // SQLite's extended result code (Sqlite only)
  std::string message;

  // SQLite's error text for `code` on a connection, or its generic text when there is none.
  static DbError from_sqlite(int code, std::string message);
  static DbError from_code(int code);
  static DbError pool_timed_out();
  static DbError pool_closed();
  // e.g. "migration 7 was previously applied but has been modified".
  static DbError migration(std::string message);

  bool is_constraint() const;  // SQLITE_CONSTRAINT in any of its extended forms
  bool is_full() const;        // SQLITE_FULL: the database's disk (or its page limit) is full
  // The display text: SQLite's message, or the pool's own sentence.
  const std::string& text() const { return message; }
};

}  // namespace quillory::db
