#pragma once
// This computer's catalogue of one library: an SQLite database in the local data folder, reached
// through a connection pool and brought to the current schema by the embedded migrations.
// These calls block on file and database work; asynchronous callers run them on blocking threads.
#include <filesystem>
#include <memory>
#include <string_view>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/pool.h"
#include "core/library/device_context.h"
#include "core/library/library_error.h"

namespace quillory {

// The settings every catalogue connection and pool carries (WAL, foreign keys, 5 s busy timeout;
// 10 connections, 30 s to acquire, 10 min idle, 30 min of life).
db::ConnectionSettings catalog_connection_settings(std::filesystem::path catalog_file);
db::PoolSettings catalog_pool_settings();

// Creates the catalogue's folder when missing (Io) and opens the pool with its first connection,
// creating an empty database file when there is none (Database). The catalogue of a library is
// libraries/<uuid>/catalog.db in this computer's local data folder.
Result<db::Pool, LibraryError> catalog_connect(const DeviceContext& device, const Uuid& library);
Result<db::Pool, LibraryError> catalog_connect(const std::filesystem::path& catalog_file);

// Applies the embedded migrations the catalogue lacks (Migration).
Status<LibraryError> run_migrations(const db::Pool& pool);

// catalog_connect, then run_migrations; on a migration failure the pool is closed and the folder
// and file stay.
Result<db::Pool, LibraryError> catalog_initialize(const DeviceContext& device, const Uuid& library);
Result<db::Pool, LibraryError> catalog_initialize(const std::filesystem::path& catalog_file);

// Closes the pool (waiting for every borrowed connection to come back) and deletes the
// catalogue's folder with everything in it. Never fails: a folder that cannot be deleted stays.
void catalog_discard(const db::Pool& pool, const DeviceContext& device, const Uuid& library);
void catalog_discard(const db::Pool& pool, const std::filesystem::path& catalog_file);

// One program instance per catalogue: an advisory lock (flock) on "catalog.lock" in the
// catalogue's folder, held while the library is open, so that a second instance on the same
// library is refused instead of becoming a second writer over the same outbox. Within this
// process the lock is shared: opening the same library again (a reopen after a boot retry)
// joins the lock already held.
class CatalogLock;

// The message of the failure when another process holds the lock, which the start-up screens
// recognise to tell the user what to do.
inline constexpr std::string_view kLibraryInUseText = "the library is already open in another instance of the program";

// The lock of a catalogue folder; released when the last holder in this process lets go.
using CatalogLockHold = std::shared_ptr<const CatalogLock>;

// Creates the folder when missing. Io naming the lock file when another process holds it
// (kLibraryInUseText) or when it cannot be
// created or locked.
Result<CatalogLockHold, LibraryError> catalog_lock_take(const std::filesystem::path& catalog_dir);

}  // namespace quillory
