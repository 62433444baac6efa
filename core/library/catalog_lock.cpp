#include "core/library/catalog_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <system_error>

#include "core/base/io_error.h"

namespace quillory {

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
