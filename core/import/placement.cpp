#include "core/import/placement.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

#include "core/base/path_text.h"
#include "core/base/uuid.h"
#include "core/library/library_error.h"
#include "core/library/library_paths.h"
#include "core/observability/log.h"
#include "platform/files.h"
#include "platform/owned_fd.h"

namespace quillory {
namespace {

constexpr std::string_view kLogTarget = "quillory::import";
constexpr std::size_t kCopyBlock = std::size_t{64} << 20;
constexpr std::size_t kCopyBuffer = std::size_t{1} << 20;

using platform::open_retrying;
using platform::OwnedFd;

IoError last_error() { return IoError::from_errno(errno); }

Status<IoError> create_parents(const std::filesystem::path& destination) {
  std::error_code ec;
  std::filesystem::create_directories(destination.parent_path(), ec);
  if (ec) return make_unexpected(IoError::from_code(ec));
  return {};
}

// The kernel's copy, in large blocks, without the bytes passing through this process; where the
// kernel cannot copy between these two files (another file system on an old kernel, a special
// file system), a read and write loop goes on from where it stopped.
Status<IoError> copy_bytes(int from, int to) {
  for (;;) {
    const ssize_t put = ::copy_file_range(from, nullptr, to, nullptr, kCopyBlock, 0);
    if (put < 0 && errno == EINTR) continue;
    if (put == 0) return {};
    if (put > 0) continue;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EPERM) {
      return make_unexpected(last_error());
    }
    break;
  }
  std::vector<char> buffer(kCopyBuffer);
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return make_unexpected(last_error());
    if (got == 0) return {};
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(to, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return make_unexpected(last_error());
      done += put;
    }
  }
}

// An import holds this lock on its temporary file until the file is published or removed, so
// that a sweep (of this or another computer) never takes a copy still being written for stale.
Result<OwnedFd, IoError> temporary_lock(const std::filesystem::path& tmp) {
  OwnedFd lock(open_retrying(tmp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (lock.get() < 0 || ::flock(lock.get(), LOCK_EX) != 0) return make_unexpected(last_error());
  return lock;
}

// The copy's content, flushed, with the source's modification time, and the lock held on it;
// the temporary file is removed on any failure.
Result<OwnedFd, IoError> write_temporary_copy(const std::filesystem::path& source, const std::filesystem::path& tmp) {
  OwnedFd from(open_retrying(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (from.get() < 0) return make_unexpected(last_error());
  OwnedFd to(open_retrying(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (to.get() < 0) return make_unexpected(last_error());
  const auto failed = [&](IoError error) -> Result<OwnedFd, IoError> {
    ::unlink(tmp.c_str());
    return make_unexpected(std::move(error));
  };
  auto lock = temporary_lock(tmp);
  if (!lock) return failed(lock.error());
  if (auto copied = copy_bytes(from.get(), to.get()); !copied) return failed(copied.error());
  if (::fsync(to.get()) != 0) return failed(last_error());
  struct stat info {};
  if (::fstat(from.get(), &info) != 0) {
    log_warn(kLogTarget, "[import] failed to read mtime of " + path_text(source) + ": " + last_error().text());
  } else {
    const std::array<struct timespec, 2> times{{{0, UTIME_OMIT}, info.st_mtim}};
    if (::futimens(to.get(), times.data()) != 0) {
      log_warn(kLogTarget, "[import] failed to carry mtime onto " + path_text(tmp) + ": " + last_error().text());
    }
  }
  if (to.close() != 0) return failed(last_error());
  return std::move(*lock);
}

std::filesystem::path temporary_beside(const std::filesystem::path& destination) {
  return destination.parent_path() / (std::string(kImportTempPrefix) + Uuid::new_v4().to_string() + ".part");
}

Result<Placed, std::string> relativized(const std::filesystem::path& root, const std::filesystem::path& path,
                                        const std::filesystem::path& source) {
  auto rel = library_path_relativize(root, path);
  if (!rel) return make_unexpected("relativize failed: " + rel.error().message());
  return Placed{std::move(*rel), source};
}

}  // namespace

Status<IoError> copy_preserving_mtime(const std::filesystem::path& source, const std::filesystem::path& destination) {
  if (auto made = create_parents(destination); !made) return made;
  const auto tmp = temporary_beside(destination);
  auto locked = write_temporary_copy(source, tmp);
  if (!locked) return make_unexpected(std::move(locked.error()));
  if (auto published = platform::rename_no_replace(tmp, destination); !published) {
    ::unlink(tmp.c_str());
    return published;
  }
  return {};
}

Status<IoError> move_file(const std::filesystem::path& source, const std::filesystem::path& destination) {
  if (auto made = create_parents(destination); !made) return made;
  if (::link(source.c_str(), destination.c_str()) == 0) {
    if (::unlink(source.c_str()) != 0) {
      const IoError error = last_error();
      ::unlink(destination.c_str());
      return make_unexpected(error);
    }
    return {};
  }
  if (errno == EEXIST) return make_unexpected(last_error());
  if (auto copied = copy_preserving_mtime(source, destination); !copied) return copied;
  if (::unlink(source.c_str()) != 0) {
    // Two copies of one original would be imported twice by the next look at the folders.
    const IoError error = last_error();
    ::unlink(destination.c_str());
    return make_unexpected(error);
  }
  return {};
}

bool placed_already(const std::filesystem::path& library_root, const std::filesystem::path& source,
                    const std::string& destination_rel) {
  std::error_code ec;
  const auto destination = std::filesystem::absolute(library_path_resolve(library_root, destination_rel), ec);
  if (ec) return false;
  const auto file = std::filesystem::absolute(source, ec);
  return !ec && destination.lexically_normal() == file.lexically_normal();
}

Result<Placed, std::string> place_file(const Placement& placement, const std::filesystem::path& library_root,
                                       const std::filesystem::path& source) {
  // The destination's folders are made below the root without following a link: one that
  // another computer put in a date folder's place would send the copy out of the library.
  const auto folders_below_root = [&](const std::filesystem::path& destination) {
    if (auto made = create_parents(library_root / "."); !made) return Result<OwnedFd, IoError>(make_unexpected(made.error()));
    return platform::open_folder_below(library_root, destination.parent_path(), platform::MissingFolders::Create);
  };
  if (const auto* copy = std::get_if<placements::Copy>(&placement)) {
    const auto destination = library_path_resolve(library_root, copy->rel);
    if (auto folders = folders_below_root(destination); !folders) return make_unexpected("copy failed: " + folders.error().text());
    if (auto done = copy_preserving_mtime(source, destination); !done) return make_unexpected("copy failed: " + done.error().text());
    return relativized(library_root, destination, source);
  }
  if (const auto* move = std::get_if<placements::Move>(&placement)) {
    const auto destination = library_path_resolve(library_root, move->rel);
    if (auto folders = folders_below_root(destination); !folders) return make_unexpected("move failed: " + folders.error().text());
    if (auto done = move_file(source, destination); !done) return make_unexpected("move failed: " + done.error().text());
    return relativized(library_root, destination, source);
  }
  return relativized(library_root, source, source);
}

void placement_rollback(const Placement& placement, const Placed& placed, const std::filesystem::path& library_root) {
  const auto path = library_path_resolve(library_root, placed.rel);
  if (std::holds_alternative<placements::Copy>(placement)) {
    if (::unlink(path.c_str()) != 0) {
      log_warn(kLogTarget, "[import] failed to remove orphaned copy " + path_text(path) + ": " + last_error().text());
    }
  } else if (std::holds_alternative<placements::Move>(placement)) {
    if (auto back = move_file(path, placed.source); !back) {
      log_warn(kLogTarget, "[import] failed to move " + path_text(path) + " back to " + path_text(placed.source) +
                               ": " + back.error().text());
    }
  }
}

void remove_stale_import_temporaries(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return;
    if (!it->path().filename().native().starts_with(kImportTempPrefix)) continue;
    // A lock that cannot be had belongs to a copy still being written.
    OwnedFd lock(open_retrying(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (lock.get() >= 0 && ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) ::unlink(it->path().c_str());
  }
}

}  // namespace quillory
