#pragma once
// The db module: SQLite under the catalogue and the map stores (connections, statements, the
// pool, transactions, migrations and the one SQL helper layer in sql.h). It uses base and
// SQLite.
//
// One SQLite connection with the settings every catalogue connection carries, the "file:" URIs
// it opens by, and the SQL functions computed in C++ registered on it. Used by one thread at a
// time (the pool hands it to one holder).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/db/db_error.h"
#include "core/db/statement.h"
#include "core/db/statement_cache.h"

struct sqlite3;

namespace quillory::db {

enum class JournalMode { Delete, Wal };

struct ConnectionSettings {
  std::filesystem::path file;
  bool create_if_missing = true;
  JournalMode journal_mode = JournalMode::Wal;
  bool foreign_keys = true;
  std::chrono::milliseconds busy_timeout{5000};
  // Opened as open_untrusted does (read-only, immutable, schema distrusted); the creation,
  // journal and foreign-key settings above are then not applied.
  bool untrusted_read_only = false;
};

class Connection {
 public:
  // Opens the file and applies the settings. A file that is not an SQLite database fails here
  // (SQLite's "file is not a database") and is left untouched.
  static Result<Connection, DbError> open(const ConnectionSettings& settings);
  // Opens a database file that another computer wrote, for reading only: immutable (no lock,
  // journal or write-ahead file is made beside it, which may lie on a share), with the schema
  // untrusted (its views and triggers cannot call functions with side effects) and defensive
  // mode on. Nothing is read yet; the first statement fails for a file that is no database.
  static Result<Connection, DbError> open_untrusted(const std::filesystem::path& file);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Prepares one statement (trailing text after the first statement is refused).
  Result<Statement, DbError> prepare(std::string_view sql);
  // The same, lent from the statements this connection keeps for a text it runs on every call
  // (see statement_cache.h): prepared the first time, reset and reused after.
  Result<CachedStatement, DbError> prepare_cached(std::string_view sql);
  // Runs a script of one or more statements without parameters.
  Status<DbError> execute(std::string_view sql);

  std::int64_t changes() const;  // rows changed by the last INSERT, UPDATE or DELETE
  bool in_transaction() const;   // false in autocommit mode
  // The most parameters one statement may bind on this connection.
  int parameter_limit() const;

  // Closes the handle now, for a connection left in a state no later holder may inherit; every
  // later call fails or reports nothing. Kept statements are finalized; one still lent is
  // finalized when its holder lets it go, and SQLite closes the handle then.
  void close();
  bool is_open() const { return db_ != nullptr; }

  // A cheap round trip that proves the connection still works.
  Status<DbError> ping();

  // The error SQLite holds for this connection after a failed call with result code rc.
  DbError error(int rc) const;

  sqlite3* handle() const { return db_; }

 private:
  explicit Connection(sqlite3* db) : db_(db), statements_(std::make_shared<StatementCache>()) {}
  Result<Statement, DbError> prepare_with(std::string_view sql, unsigned flags);
  void close_handle();

  sqlite3* db_ = nullptr;
  std::shared_ptr<StatementCache> statements_;  // empty once moved from
};

// SQLite's "file:" URIs for local paths. A path is bytes: every byte outside the unreserved
// characters and "/" is percent-encoded, so a "?", "#" or "%" in a folder name stays part of the
// path instead of starting the query or an escape.
//
// "file:" and the encoded path ("file:///..." for an absolute one), then "?" and `query` when
// it is not empty. The query is the caller's own text and is not encoded.
std::string sqlite_file_uri(const std::filesystem::path& path, std::string_view query);

// SQL functions of one text argument computed in C++. A value that is not text, or one the
// function cannot take (it answers none or throws), gives NULL: the statement never fails for
// a stored value.
using TextFunction = std::optional<std::string> (*)(std::string_view);

// Registers `function` under `name` on the connection; registering again replaces it.
Status<DbError> register_text_function(Connection& connection, const char* name, TextFunction function);

}  // namespace quillory::db
