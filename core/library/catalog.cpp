#include "core/library/catalog.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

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

// One holder's share of a lock file that this process has locked.
class CatalogLock {
 public:
  explicit CatalogLock(std::filesystem::path file) : file_(std::move(file)) {}
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
};

namespace {

constexpr const char* kLockFileName = "catalog.lock";

struct LockedFile {
  int fd;
  int holders;
};

// The lock files this process holds, counted per holder; the descriptor (and with it the flock)
// is closed under the same mutex when the last holder lets go, so a reopen never races a close.
struct HeldLocks {
  std::mutex mutex;
  std::map<std::filesystem::path, LockedFile> by_file;
};

HeldLocks& held_locks() {
  static HeldLocks* locks = new HeldLocks();  // never destroyed: holders may outlive statics
  return *locks;
}

void release(const CatalogLock* hold) {
  HeldLocks& locks = held_locks();
  {
    std::lock_guard guard(locks.mutex);
    auto it = locks.by_file.find(hold->file());
    if (it != locks.by_file.end() && --it->second.holders == 0) {
      ::close(it->second.fd);
      locks.by_file.erase(it);
    }
  }
  delete hold;
}

Result<int, LibraryError> lock_file(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return make_unexpected(LibraryError::io(file, IoError::from_errno(errno)));
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if (err == EINTR) continue;
    ::close(fd);
    if (err == EWOULDBLOCK) {
      return make_unexpected(LibraryError::io(
          file, IoError::with_message(std::errc::device_or_resource_busy, std::string(kLibraryInUseText))));
    }
    return make_unexpected(LibraryError::io(file, IoError::from_errno(err)));
  }
  return fd;
}

}  // namespace

Result<CatalogLockHold, LibraryError> catalog_lock_take(const std::filesystem::path& catalog_dir) {
  std::error_code ec;
  std::filesystem::create_directories(catalog_dir, ec);
  if (ec) return make_unexpected(LibraryError::io(catalog_dir, IoError::from_code(ec)));
  const auto file = catalog_dir / kLockFileName;

  HeldLocks& locks = held_locks();
  std::lock_guard guard(locks.mutex);
  auto it = locks.by_file.find(file);
  if (it != locks.by_file.end()) {
    ++it->second.holders;
  } else {
    auto fd = lock_file(file);
    if (!fd) return make_unexpected(fd.error());
    locks.by_file.emplace(file, LockedFile{*fd, 1});
  }
  return CatalogLockHold(new CatalogLock(file), release);
}

}  // namespace quillory
