#include "core/db/db_error.h"

#include <sqlite3.h>

namespace quillory::db {

DbError DbError::from_sqlite(int code, std::string message) {
  DbError e;
  e.kind = DbErrorKind::Sqlite;
  e.code = code;
  e.message = std::move(message);
  return e;
}

DbError DbError::from_code(int code) { return from_sqlite(code, sqlite3_errstr(code)); }

DbError DbError::pool_timed_out() {
  DbError e;
  e.kind = DbErrorKind::PoolTimedOut;
  e.message = "pool timed out while waiting for an open connection";
  return e;
}

DbError DbError::pool_closed() {
  DbError e;
  e.kind = DbErrorKind::PoolClosed;
  e.message = "attempted to acquire a connection on a closed pool";
  return e;
}

DbError DbError::migration(std::string message) {
  DbError e;
  e.kind = DbErrorKind::Migration;
  e.message = std::move(message);
  return e;
}

bool DbError::is_full() const { return kind == DbErrorKind::Sqlite && (code & 0xff) == SQLITE_FULL; }

bool DbError::is_constraint() const {
  return kind == DbErrorKind::Sqlite && (code & 0xff) == SQLITE_CONSTRAINT;
}

}  // namespace quillory::db
