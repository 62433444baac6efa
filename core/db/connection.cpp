#include "core/db/connection.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "core/base/percent_encoding.h"

namespace quillory::db {
namespace {

DbError error_of(sqlite3* db, int rc) {
  if (db == nullptr) return DbError::from_code(rc);
  return DbError::from_sqlite(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
}

DbError closed_error() { return DbError::from_sqlite(SQLITE_MISUSE, "the connection was closed"); }

// A writer that waits for the lock looks again every millisecond, up to the timeout. SQLite's
// own wait sleeps up to 100 ms between looks, so a writer queued behind one that commits in
// short slices (a large pull) could miss every moment the lock is free and time out.
int busy_look_again(void* timeout_ms, int count) {
  if (count >= static_cast<int>(reinterpret_cast<std::intptr_t>(timeout_ms))) return 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 1;
}

void busy_wait_set(sqlite3* db, std::chrono::milliseconds timeout) {
  sqlite3_busy_handler(db, busy_look_again, reinterpret_cast<void*>(static_cast<std::intptr_t>(timeout.count())));
}

void call_text_function(sqlite3_context* context, int, sqlite3_value** argv) {
  auto* function = reinterpret_cast<TextFunction>(sqlite3_user_data(context));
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
  sqlite3_result_text64(context, answer->data(), answer->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

}  // namespace

Result<Connection, DbError> Connection::open(const ConnectionSettings& settings) {
  if (settings.untrusted_read_only) {
    auto connection = open_untrusted(settings.file);
    if (connection) busy_wait_set(connection->handle(), settings.busy_timeout);
    return connection;
  }
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
  if (settings.create_if_missing) flags |= SQLITE_OPEN_CREATE;
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(settings.file.c_str(), &raw, flags, nullptr);
  Connection connection(raw);  // closes the handle on every path below, also when open failed
  if (rc != SQLITE_OK) return make_unexpected(error_of(raw, rc));
  sqlite3_extended_result_codes(raw, 1);
  // The busy timeout comes first so that every later statement, the journal switch included,
  // waits for a concurrent writer instead of failing.
  busy_wait_set(raw, settings.busy_timeout);

  // The first statement reads the file header: a file that is not a database fails here,
  // before anything is written to it.
  const char* journal = settings.journal_mode == JournalMode::Wal ? "PRAGMA journal_mode = WAL"
                                                                   : "PRAGMA journal_mode = DELETE";
  {
    auto mode = connection.prepare(journal);
    if (!mode) return make_unexpected(std::move(mode.error()));
    if (auto row = mode->step(); !row) return make_unexpected(std::move(row.error()));
  }

  const char* keys = settings.foreign_keys ? "PRAGMA foreign_keys = ON" : "PRAGMA foreign_keys = OFF";
  if (auto done = connection.execute(keys); !done) return make_unexpected(std::move(done.error()));
  return connection;
}

Result<Connection, DbError> Connection::open_untrusted(const std::filesystem::path& file) {
  const std::string uri = sqlite_file_uri(file, "mode=ro&immutable=1");
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  Connection connection(raw);
  if (rc != SQLITE_OK) return make_unexpected(error_of(raw, rc));
  sqlite3_extended_result_codes(raw, 1);
  int set = 0;
  if (sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &set) != SQLITE_OK || set != 0 ||
      sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, &set) != SQLITE_OK || set != 1) {
    return make_unexpected(DbError::from_sqlite(SQLITE_MISUSE, "the connection could not distrust the file's schema"));
  }
  return connection;
}

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), statements_(std::move(other.statements_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close_handle();
    db_ = std::exchange(other.db_, nullptr);
    statements_ = std::move(other.statements_);
  }
  return *this;
}

Connection::~Connection() { close_handle(); }

void Connection::close() {
  close_handle();
  db_ = nullptr;
}

// The kept statements go first: a handle with statements left open only closes when the last
// of them is finalized.
void Connection::close_handle() {
  if (statements_) statements_->close();
  sqlite3_close_v2(db_);
}

Result<Statement, DbError> Connection::prepare(std::string_view sql) { return prepare_with(sql, 0); }

Result<CachedStatement, DbError> Connection::prepare_cached(std::string_view sql) {
  if (db_ == nullptr) return make_unexpected(closed_error());
  if (std::optional<Statement> kept = statements_->take(sql)) {
    return CachedStatement(statements_, std::string(sql), std::move(*kept));
  }
  auto prepared = prepare_with(sql, SQLITE_PREPARE_PERSISTENT);
  if (!prepared) return make_unexpected(std::move(prepared.error()));
  return CachedStatement(statements_, std::string(sql), std::move(*prepared));
}

Result<Statement, DbError> Connection::prepare_with(std::string_view sql, unsigned flags) {
  if (db_ == nullptr) return make_unexpected(closed_error());
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), flags, &stmt, &tail);
  if (rc != SQLITE_OK) return make_unexpected(error_of(db_, rc));
  Statement statement(db_, stmt);
  if (stmt == nullptr) {
    return make_unexpected(DbError::from_sqlite(SQLITE_MISUSE, "the SQL text holds no statement"));
  }
  const std::string_view rest(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail));
  if (rest.find_first_not_of(" \t\r\n;") != std::string_view::npos) {
    return make_unexpected(
        DbError::from_sqlite(SQLITE_MISUSE, "the SQL text holds more than one statement"));
  }
  return statement;
}

Status<DbError> Connection::execute(std::string_view sql) {
  if (db_ == nullptr) return make_unexpected(closed_error());
  // sqlite3_exec needs a terminated string.
  const std::string script(sql);
  const int rc = sqlite3_exec(db_, script.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return make_unexpected(error_of(db_, rc));
  return {};
}

std::int64_t Connection::changes() const { return db_ == nullptr ? 0 : sqlite3_changes64(db_); }

bool Connection::in_transaction() const { return db_ != nullptr && sqlite3_get_autocommit(db_) == 0; }

int Connection::parameter_limit() const { return sqlite3_limit(db_, SQLITE_LIMIT_VARIABLE_NUMBER, -1); }

Status<DbError> Connection::ping() { return execute("SELECT 1"); }

DbError Connection::error(int rc) const { return error_of(db_, rc); }

std::string sqlite_file_uri(const std::filesystem::path& path, std::string_view query) {
  // An empty authority keeps a path that begins with "//" from being read as a host.
  std::string uri = path.is_absolute() ? "file://" : "file:";
  percent_encode_path_append(uri, path.native());
  if (!query.empty()) {
    uri += '?';
    uri += query;
  }
  return uri;
}


Status<DbError> register_text_function(Connection& connection, const char* name, TextFunction function) {
  const int rc = sqlite3_create_function_v2(connection.handle(), name, 1,
                                            SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                            reinterpret_cast<void*>(function), call_text_function, nullptr, nullptr,
                                            nullptr);
  if (rc != SQLITE_OK) return make_unexpected(connection.error(rc));
  return {};
}

}  // namespace quillory::db
