#include "core/library/catalog.h"

#include <system_error>

#include "core/base/io_error.h"
#include "core/library/catalog_migrations.h"

namespace quillory {

db::ConnectionSettings catalog_connection_settings(std::filesystem::path catalog_file) {
  db::ConnectionSettings settings;
  settings.file = std::move(catalog_file);
  settings.create_if_missing = true;
  settings.journal_mode = db::JournalMode::Wal;
  settings.foreign_keys = true;
  settings.busy_timeout = std::chrono::seconds(5);
  // No memory map: after each change the first long scan faulted the mapped file in again (a
  // fifth of its time in the kernel) and ran slower than reads through the page cache (day
  // buckets of a million assets: 430 ms with the map, 260 ms without).
  return settings;
}

db::PoolSettings catalog_pool_settings() {
  db::PoolSettings settings;
  settings.max_connections = 10;
  settings.min_connections = 0;
  settings.acquire_timeout = std::chrono::seconds(30);
  settings.idle_timeout = std::chrono::minutes(10);
  settings.max_lifetime = std::chrono::minutes(30);
  settings.test_before_acquire = true;
  return settings;
}

Result<db::Pool, LibraryError> catalog_connect(const DeviceContext& device, const Uuid& library) {
  return catalog_connect(library_catalog_path(device.local_data_dir, library));
}

Result<db::Pool, LibraryError> catalog_connect(const std::filesystem::path& catalog_file) {
  const auto folder = catalog_file.parent_path();
  std::error_code ec;
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  if (ec) return make_unexpected(LibraryError::io(folder, IoError::from_code(ec)));
  auto pool = db::Pool::open(catalog_connection_settings(catalog_file), catalog_pool_settings());
  if (!pool) return make_unexpected(LibraryError(pool.error()));
  return std::move(*pool);
}

Status<LibraryError> run_migrations(const db::Pool& pool) {
  auto connection = pool.acquire();
  if (!connection) return make_unexpected(LibraryError::migration(connection.error().text()));
  auto applied = db::apply_migrations(**connection, catalog_migrations());
  if (!applied) return make_unexpected(LibraryError::migration(applied.error().text()));
  // Migrations write every table and index of a new catalogue into the write-ahead log; moving
  // them into the file now leaves the log empty instead of a megabyte long until the first
  // automatic checkpoint. A busy reader only delays that, so its answer does not matter.
  (void)(*connection)->execute("PRAGMA wal_checkpoint(TRUNCATE)");
  return {};
}

Result<db::Pool, LibraryError> catalog_initialize(const DeviceContext& device, const Uuid& library) {
  return catalog_initialize(library_catalog_path(device.local_data_dir, library));
}

Result<db::Pool, LibraryError> catalog_initialize(const std::filesystem::path& catalog_file) {
  auto pool = catalog_connect(catalog_file);
  if (!pool) return pool;
  if (auto migrated = run_migrations(*pool); !migrated) {
    pool->close();
    return make_unexpected(std::move(migrated.error()));
  }
  return pool;
}

void catalog_discard(const db::Pool& pool, const DeviceContext& device, const Uuid& library) {
  catalog_discard(pool, library_catalog_path(device.local_data_dir, library));
}

void catalog_discard(const db::Pool& pool, const std::filesystem::path& catalog_file) {
  pool.close();
  const auto folder = catalog_file.parent_path();
  if (folder.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace quillory
