#include "core/import/placement.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

#include "core/base/path_text.h"
#include "core/library/library_error.h"
#include "core/library/library_paths.h"
#include "core/library/share_temporaries.h"
#include "core/observability/log.h"
#include "platform/files.h"

namespace quillory {
namespace {

constexpr std::string_view kLogTarget = "quillory::import";
constexpr std::size_t kCopyBlock = std::size_t{64} << 20;
constexpr std::size_t kCopyBuffer = std::size_t{1} << 20;

using platform::open_retrying;
using platform::openat_retrying;
using platform::OwnedFd;

IoError last_error() { return IoError::from_errno(errno); }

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

// A file's new place: its folder, opened, and its name there.
struct Destination {
  OwnedFd folder;
  std::string name;
};

// The folder of `rel` below the held root, made where missing, never through a link.
Result<Destination, IoError> destination_below(const LibraryFolder& library, const std::string& rel,
                                               platform::MissingFolders missing) {
  const auto slash = rel.rfind('/');
  std::string name = slash == std::string::npos ? rel : rel.substr(slash + 1);
  const std::string parent = slash == std::string::npos ? std::string() : rel.substr(0, slash);
  auto folder = platform::open_folder_at(library.fd(), std::filesystem::path(parent), missing);
  if (!folder) return make_unexpected(folder.error());
  return Destination{std::move(*folder), std::move(name)};
}

// The copy of the open file `from` (named `source` in messages) as `name` in `dir`: written into
// a temporary file beside it, flushed, given the source's modification time and published
// without replacing anything. An import holds a lock on its temporary file until then, so that a
// sweep (of this or another computer) never takes a copy still being written for stale; the
// temporary file is removed on any failure.
Status<IoError> copy_into(int from, const std::filesystem::path& source, const OwnedFd& dir, const std::string& name,
                          const std::filesystem::path& shown_as) {
  const std::string tmp = share_temporary_name(std::string(kImportTempPrefix) + ".part");
  OwnedFd to(openat_retrying(dir.get(), tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (to.get() < 0) return make_unexpected(last_error());
  const auto failed = [&](IoError error) -> Status<IoError> {
    ::unlinkat(dir.get(), tmp.c_str(), 0);
    return make_unexpected(std::move(error));
  };
  OwnedFd lock(openat_retrying(dir.get(), tmp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (lock.get() < 0 || ::flock(lock.get(), LOCK_EX) != 0) return failed(last_error());
  if (auto copied = copy_bytes(from, to.get()); !copied) return failed(copied.error());
  if (::fsync(to.get()) != 0) return failed(last_error());
  struct stat info {};
  if (::fstat(from, &info) != 0) {
    log_warn(kLogTarget, "[import] failed to read mtime of " + path_text(source) + ": " + last_error().text());
  } else {
    const std::array<struct timespec, 2> times{{{0, UTIME_OMIT}, info.st_mtim}};
    if (::futimens(to.get(), times.data()) != 0) {
      log_warn(kLogTarget, "[import] failed to carry mtime onto " + path_text(shown_as) + ": " + last_error().text());
    }
  }
  if (to.close() != 0) return failed(last_error());
  if (auto published = platform::rename_no_replace_at(dir, tmp, name); !published) return failed(published.error());
  return {};
}

Status<IoError> copy_file_into(const std::filesystem::path& source, const OwnedFd& dir, const std::string& name,
                               const std::filesystem::path& shown_as) {
  OwnedFd from(open_retrying(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (from.get() < 0) return make_unexpected(last_error());
  return copy_into(from.get(), source, dir, name, shown_as);
}

// A hard link and a delete on one volume; a copy and a delete across volumes, whose copy is
// removed again when the source cannot be deleted: two copies of one original would be imported
// twice by the next look at the folders. Never replaces the destination.
Status<IoError> move_into(const std::filesystem::path& source, const OwnedFd& dir, const std::string& name,
                          const std::filesystem::path& shown_as) {
  const auto source_kept = [&]() -> Status<IoError> {
    const IoError error = last_error();
    ::unlinkat(dir.get(), name.c_str(), 0);
    return make_unexpected(error);
  };
  if (::linkat(AT_FDCWD, source.c_str(), dir.get(), name.c_str(), 0) == 0) {
    if (::unlink(source.c_str()) != 0) return source_kept();
    return {};
  }
  if (errno == EEXIST) return make_unexpected(last_error());
  if (auto copied = copy_file_into(source, dir, name, shown_as); !copied) return copied;
  if (::unlink(source.c_str()) != 0) return source_kept();
  return {};
}

// The undo of move_into: the file goes back to `source`, never over a file there.
Status<IoError> move_back(const OwnedFd& dir, const std::string& name, const std::filesystem::path& source,
                          const std::filesystem::path& shown_as) {
  if (::linkat(dir.get(), name.c_str(), AT_FDCWD, source.c_str(), 0) == 0) {
    ::unlinkat(dir.get(), name.c_str(), 0);
    return {};
  }
  if (errno == EEXIST) return make_unexpected(last_error());
  std::error_code ec;
  std::filesystem::create_directories(source.parent_path(), ec);
  if (ec) return make_unexpected(IoError::from_code(ec));
  OwnedFd source_dir(open_retrying(source.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (source_dir.get() < 0) return make_unexpected(last_error());
  OwnedFd from(openat_retrying(dir.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (from.get() < 0) return make_unexpected(last_error());
  if (auto copied = copy_into(from.get(), shown_as, source_dir, source.filename(), source); !copied) return copied;
  if (::unlinkat(dir.get(), name.c_str(), 0) != 0) return make_unexpected(last_error());
  return {};
}

Result<Placed, std::string> relativized(const std::filesystem::path& root, const std::filesystem::path& path,
                                        const std::filesystem::path& source) {
  auto rel = library_path_relativize(root, path);
  if (!rel) return make_unexpected("relativize failed: " + rel.error().message());
  return Placed{std::move(*rel), source, nullptr, {}};
}

// Copies or moves into the destination below the held folder.
template <class Put>
Result<Placed, std::string> put_below(const LibraryFolder& library, const std::string& rel,
                                      const std::filesystem::path& source, std::string_view failure, Put put) {
  const auto destination = library_path_resolve(library.root(), rel);
  auto target = destination_below(library, rel, platform::MissingFolders::Create);
  if (!target) return make_unexpected(std::string(failure) + target.error().text());
  if (auto done = put(source, target->folder, target->name, destination); !done) {
    return make_unexpected(std::string(failure) + done.error().text());
  }
  auto placed = relativized(library.root(), destination, source);
  if (!placed) return placed;
  placed->folder = std::make_shared<const OwnedFd>(std::move(target->folder));
  placed->name = std::move(target->name);
  return placed;
}

}  // namespace

Result<std::shared_ptr<const LibraryFolder>, IoError> LibraryFolder::open(const std::filesystem::path& root) {
  OwnedFd fd(open_retrying(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return make_unexpected(last_error());
  struct stat held {};
  struct stat dot {};
  if (::fstat(fd.get(), &held) != 0) return make_unexpected(last_error());
  if (::fstatat(fd.get(), ".quillory", &dot, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(dot.st_mode)) {
    return make_unexpected(IoError::with_message(std::errc::no_such_file_or_directory,
                                                 path_text(root) + " holds no library"));
  }
  return std::shared_ptr<const LibraryFolder>(new LibraryFolder(root, std::move(fd), held.st_dev, held.st_ino));
}

bool LibraryFolder::still_at_its_path() const {
  struct stat at_path {};
  struct stat dot {};
  return ::stat(root_.c_str(), &at_path) == 0 && at_path.st_dev == device_ && at_path.st_ino == inode_ &&
         ::fstatat(fd_.get(), ".quillory", &dot, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(dot.st_mode);
}

bool placed_already(const std::filesystem::path& library_root, const std::filesystem::path& source,
                    const std::string& destination_rel) {
  std::error_code ec;
  const auto destination = std::filesystem::absolute(library_path_resolve(library_root, destination_rel), ec);
  if (ec) return false;
  const auto file = std::filesystem::absolute(source, ec);
  return !ec && destination.lexically_normal() == file.lexically_normal();
}

Result<Placed, std::string> place_file(const Placement& placement, const LibraryFolder& library,
                                       const std::filesystem::path& source) {
  if (const auto* copy = std::get_if<placements::Copy>(&placement)) {
    return put_below(library, copy->rel, source, "copy failed: ", &copy_file_into);
  }
  if (const auto* move = std::get_if<placements::Move>(&placement)) {
    return put_below(library, move->rel, source, "move failed: ", &move_into);
  }
  return relativized(library.root(), source, source);
}

std::optional<Placed> placed_earlier(const placements::Copy& copy, const LibraryFolder& library,
                                     const std::filesystem::path& source) {
  auto target = destination_below(library, copy.rel, platform::MissingFolders::Refuse);
  if (!target) return std::nullopt;
  struct stat info {};
  if (::fstatat(target->folder.get(), target->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  auto placed = relativized(library.root(), library_path_resolve(library.root(), copy.rel), source);
  if (!placed) return std::nullopt;
  placed->folder = std::make_shared<const OwnedFd>(std::move(target->folder));
  placed->name = std::move(target->name);
  return std::move(*placed);
}

void placement_rollback(const Placement& placement, const Placed& placed, const std::filesystem::path& library_root) {
  if (!placed.folder) return;
  const auto path = library_path_resolve(library_root, placed.rel);
  if (std::holds_alternative<placements::Copy>(placement)) {
    if (::unlinkat(placed.folder->get(), placed.name.c_str(), 0) != 0) {
      log_warn(kLogTarget, "[import] failed to remove orphaned copy " + path_text(path) + ": " + last_error().text());
    }
  } else if (std::holds_alternative<placements::Move>(placement)) {
    if (auto back = move_back(*placed.folder, placed.name, placed.source, path); !back) {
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
