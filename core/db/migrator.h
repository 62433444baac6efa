#pragma once
// Versioned schema migrations embedded in the program, applied in version order, each in a
// transaction of its own, and recorded with a SHA-384 checksum of its SQL in `schema_migrations`.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/db/connection.h"

namespace quillory::db {

struct Migration {
  std::int64_t version;
  std::string_view description;
  std::string_view sql;
};

using MigrationChecksum = std::array<std::uint8_t, 48>;

// The SHA-384 digest of the SQL text exactly as embedded.
MigrationChecksum migration_checksum(std::string_view sql);

// Brings the database on `connection` up to the last of `migrations` (sorted by version).
// Refuses a database that records a version the list lacks, or whose recorded checksum differs,
// before it changes anything. Migrations applied before a failure stay applied. Every failure is
// a DbError of kind Migration.
Status<DbError> apply_migrations(Connection& connection,
                                        std::span<const Migration> migrations);

// The highest recorded version, 0 when nothing is recorded or the table is missing.
Result<std::int64_t, DbError> schema_version(Connection& connection);

}  // namespace quillory::db
