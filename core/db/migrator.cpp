#include "core/db/migrator.h"

#include <openssl/evp.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/base/panic.h"
#include "core/db/transaction.h"

namespace quillory::db {
namespace {

constexpr std::string_view kCreateBookkeeping = R"(CREATE TABLE IF NOT EXISTS schema_migrations (
    version BIGINT PRIMARY KEY,
    description TEXT NOT NULL,
    installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
    success BOOLEAN NOT NULL,
    checksum BLOB NOT NULL,
    execution_time BIGINT NOT NULL
))";

// The migrations of one database file never run twice at the same time in this process.
std::mutex& migration_lock_for(const std::string& file) {
  static std::mutex registry_lock;
  static std::map<std::string, std::unique_ptr<std::mutex>> locks;
  std::lock_guard guard(registry_lock);
  auto& lock = locks[file];
  if (!lock) lock = std::make_unique<std::mutex>();
  return *lock;
}

std::string database_file(Connection& connection) {
  const char* name = sqlite3_db_filename(connection.handle(), "main");
  return name == nullptr ? std::string() : std::string(name);
}

// Schema rebuilds (create, copy, drop, rename) must not fire the cascading deletes of the tables
// that reference a dropped table, so foreign keys are off while migrations run and restored after.
// The setting cannot change inside a transaction, which is why it wraps the whole run. A
// connection whose keys cannot be switched back on is closed: no later holder may write through
// it without the cascades the schema relies on.
class ForeignKeysOff {
 public:
  explicit ForeignKeysOff(Connection& connection) : connection_(connection) {}
  ~ForeignKeysOff() { (void)restore(); }
  ForeignKeysOff(const ForeignKeysOff&) = delete;
  ForeignKeysOff& operator=(const ForeignKeysOff&) = delete;

  // A run that cannot switch the keys off does not start: its rebuilds would fire the cascades.
  Status<DbError> switch_off() {
    {
      auto query = connection_.prepare("PRAGMA foreign_keys");
      if (!query) return make_unexpected(std::move(query.error()));
      auto row = query->step();
      if (!row) return make_unexpected(std::move(row.error()));
      if (!*row || query->column_int64(0) == 0) return {};
    }
    if (auto off = connection_.execute("PRAGMA foreign_keys = OFF"); !off) return off;
    was_on_ = true;
    return {};
  }

  Status<DbError> restore() {
    if (!was_on_) return {};
    was_on_ = false;
    auto restored = connection_.execute("PRAGMA foreign_keys = ON");
    if (!restored) connection_.close();
    return restored;
  }

 private:
  Connection& connection_;
  bool was_on_ = false;
};

// With foreign keys off nothing stops a migration from leaving rows that point nowhere; it is
// checked before its commit, so a violation rolls the migration back.
Status<DbError> check_foreign_keys(Connection& connection) {
  auto check = connection.prepare("PRAGMA foreign_key_check");
  if (!check) return make_unexpected(std::move(check.error()));
  auto row = check->step();
  if (!row) return make_unexpected(std::move(row.error()));
  if (!*row) return {};
  return make_unexpected(DbError::from_sqlite(
      SQLITE_CONSTRAINT_FOREIGNKEY, "a row of table " + check->column_text(0) +
                                        " refers to a missing row of table " + check->column_text(2)));
}

struct Applied {
  std::int64_t version;
  std::vector<std::uint8_t> checksum;
};

DbError fail(std::string message) { return DbError::migration(std::move(message)); }

Result<std::optional<std::int64_t>, DbError> lowest_unfinished(Connection& connection) {
  auto query = connection.prepare(
      "SELECT version FROM schema_migrations WHERE success = false ORDER BY version LIMIT 1");
  if (!query) return make_unexpected(std::move(query.error()));
  auto row = query->step();
  if (!row) return make_unexpected(std::move(row.error()));
  if (!*row) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(query->column_int64(0));
}

Result<std::vector<Applied>, DbError> applied_migrations(Connection& connection) {
  auto query = connection.prepare("SELECT version, checksum FROM schema_migrations ORDER BY version");
  if (!query) return make_unexpected(std::move(query.error()));
  std::vector<Applied> applied;
  for (;;) {
    auto row = query->step();
    if (!row) return make_unexpected(std::move(row.error()));
    if (!*row) return applied;
    applied.push_back(Applied{query->column_int64(0), query->column_blob(1)});
  }
}

const Migration* find(std::span<const Migration> migrations, std::int64_t version) {
  auto it = std::find_if(migrations.begin(), migrations.end(),
                         [&](const Migration& m) { return m.version == version; });
  return it == migrations.end() ? nullptr : &*it;
}

Status<DbError> apply_one(Connection& connection, const Migration& migration,
                          const MigrationChecksum& checksum) {
  auto transaction = Transaction::begin(connection, TransactionKind::Immediate);
  if (!transaction) return make_unexpected(std::move(transaction.error()));
  if (auto ran = connection.execute(migration.sql); !ran) return ran;
  auto insert = connection.prepare(
      "INSERT INTO schema_migrations (version, description, success, checksum, execution_time) "
      "VALUES (?1, ?2, true, ?3, -1)");
  if (!insert) return make_unexpected(std::move(insert.error()));
  if (auto b = insert->bind_int64(1, migration.version); !b) return b;
  if (auto b = insert->bind_text(2, migration.description); !b) return b;
  if (auto b = insert->bind_blob(3, std::span<const std::uint8_t>(checksum)); !b) return b;
  if (auto done = insert->run(); !done) return done;
  if (auto checked = check_foreign_keys(connection); !checked) return checked;
  return transaction->commit();
}

Status<DbError> record_execution_time(Connection& connection, std::int64_t version,
                                      std::chrono::nanoseconds took) {
  auto update = connection.prepare("UPDATE schema_migrations SET execution_time = ?1 WHERE version = ?2");
  if (!update) return make_unexpected(std::move(update.error()));
  if (auto b = update->bind_int64(1, took.count()); !b) return b;
  if (auto b = update->bind_int64(2, version); !b) return b;
  return update->run();
}

}  // namespace

MigrationChecksum migration_checksum(std::string_view sql) {
  MigrationChecksum digest{};
  unsigned int size = 0;
  if (EVP_Digest(sql.data(), sql.size(), digest.data(), &size, EVP_sha384(), nullptr) != 1 ||
      size != digest.size()) {
    panic("SHA-384 digest of a migration failed");
  }
  return digest;
}

Status<DbError> apply_migrations(Connection& connection,
                                        std::span<const Migration> migrations) {
  std::lock_guard lock(migration_lock_for(database_file(connection)));

  if (auto created = connection.execute(kCreateBookkeeping); !created) {
    return make_unexpected(fail(created.error().text()));
  }
  auto unfinished = lowest_unfinished(connection);
  if (!unfinished) return make_unexpected(fail(unfinished.error().text()));
  if (*unfinished) {
    return make_unexpected(fail("migration " + std::to_string(**unfinished) +
                                " is partially applied and is not retried on its own"));
  }
  auto applied = applied_migrations(connection);
  if (!applied) return make_unexpected(fail(applied.error().text()));

  // Everything recorded is checked before anything is applied, so that a refused database is
  // left exactly as it was.
  for (const Applied& row : *applied) {
    const Migration* known = find(migrations, row.version);
    if (known == nullptr) {
      return make_unexpected(fail("migration " + std::to_string(row.version) +
                                  " was previously applied but is missing in the resolved migrations"));
    }
    const MigrationChecksum expected = migration_checksum(known->sql);
    if (!std::equal(row.checksum.begin(), row.checksum.end(), expected.begin(), expected.end())) {
      return make_unexpected(fail("migration " + std::to_string(row.version) +
                                  " was previously applied but has been modified"));
    }
  }

  ForeignKeysOff keys_off(connection);
  if (auto off = keys_off.switch_off(); !off) {
    return make_unexpected(fail("foreign keys could not be switched off: " + off.error().text()));
  }
  for (const Migration& migration : migrations) {
    const bool done = std::any_of(applied->begin(), applied->end(),
                                  [&](const Applied& row) { return row.version == migration.version; });
    if (done) continue;
    const auto started = std::chrono::steady_clock::now();
    if (auto ran = apply_one(connection, migration, migration_checksum(migration.sql)); !ran) {
      return make_unexpected(fail("while executing migration " + std::to_string(migration.version) +
                                  ": " + ran.error().text()));
    }
    const auto took = std::chrono::steady_clock::now() - started;
    if (auto recorded = record_execution_time(connection, migration.version, took); !recorded) {
      return make_unexpected(fail(recorded.error().text()));
    }
  }
  if (auto restored = keys_off.restore(); !restored) {
    return make_unexpected(fail("foreign keys could not be switched back on: " +
                                restored.error().text()));
  }
  return {};
}

Result<std::int64_t, DbError> schema_version(Connection& connection) {
  auto exists = connection.prepare(
      "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'schema_migrations'");
  if (!exists) return make_unexpected(std::move(exists.error()));
  auto found = exists->step();
  if (!found) return make_unexpected(std::move(found.error()));
  if (!*found) return 0;
  auto query = connection.prepare("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
  if (!query) return make_unexpected(std::move(query.error()));
  auto row = query->step();
  if (!row) return make_unexpected(std::move(row.error()));
  return query->column_int64(0);
}

}  // namespace quillory::db
