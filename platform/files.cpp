#include "platform/files.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/base/path_text.h"
#include "platform/owned_fd.h"

namespace quillory::platform {
namespace {

// Refusals that mean "this file system does not offer that", not "this move is wrong".
bool is_unsupported(int err) { return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP; }

IoError already_exists_error() { return IoError::from_errno(EEXIST); }

IoError link_refused(const std::filesystem::path& path) {
  return IoError::with_message(std::errc::permission_denied,
                               path_text(path) + " is a symbolic link, which is not followed");
}

IoError not_regular(const std::filesystem::path& path) {
  return IoError::with_message(std::errc::invalid_argument, path_text(path) + " is not a regular file");
}

// One name in a folder: a path of several components would let openat follow links on the way.
bool is_single_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

IoError not_a_name(std::string_view name) {
  return IoError::with_message(std::errc::invalid_argument, "\"" + std::string(name) + "\" is not a file name");
}

bool entry_exists_at(int dir, const char* name) {
  struct stat info {};
  return ::fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Makes a rename into the folder survive a power cut. The moved file is in place with its
// content on the device already; where the folder cannot be flushed (no read permission, a
// share that refuses it) reporting the move as failed would only make callers write the same
// content again under new names, so this is best effort.
void flush_dir_entries(int dir) { ::fsync(dir); }

enum class Flush { ToDevice, No };

// Every byte, an interrupted write retried: 0, or the errno of the failure.
int write_all(OwnedFd& fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd.get(), bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return 0;
}

// `name` is relative to `dir` (AT_FDCWD for a plain path). A file opened with O_EXCL was created
// here, so a failure removes it again.
Status<IoError> write_synced(int dir, const char* name, int flags, std::string_view bytes,
                             Flush flush = Flush::ToDevice) {
  OwnedFd fd(openat_retrying(dir, name, O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666));
  if (fd.get() < 0) return make_unexpected(IoError::from_errno(errno));
  const auto failed = [&](int err) -> Status<IoError> {
    if ((flags & O_EXCL) != 0) ::unlinkat(dir, name, 0);
    return make_unexpected(IoError::from_errno(err));
  };
  if (const int err = write_all(fd, bytes); err != 0) return failed(err);
  if (flush == Flush::ToDevice && ::fsync(fd.get()) != 0) return failed(errno);
  if (fd.close() != 0) return failed(errno);
  return {};
}

Status<IoError> write_new_synced(int dir, const char* name, std::string_view bytes, Flush flush = Flush::ToDevice) {
  return write_synced(dir, name, O_EXCL | O_NOFOLLOW, bytes, flush);
}

// `write` creates the new file `tmp` of the folder `dir` with its content flushed to the device.
template <class Write, class Move>
Status<IoError> write_then_move(int dir, const char* tmp, const char* target, Write write, Move move) {
  auto written = write(dir, tmp);
  if (!written && written.error().is_already_exists()) {
    // Unlinking removes a planted link itself, not what it points to.
    ::unlinkat(dir, tmp, 0);
    written = write(dir, tmp);
  }
  if (!written) return written;
  if (auto moved = move(dir, tmp, target); !moved) {
    ::unlinkat(dir, tmp, 0);
    return moved;
  }
  flush_dir_entries(dir);
  return {};
}

// The folder of a path whose folder the caller trusts, for the moves inside it.
Result<OwnedFd, IoError> open_parent(const std::filesystem::path& path) {
  const auto folder = path.parent_path();
  OwnedFd fd(open_retrying(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return make_unexpected(IoError::from_errno(errno));
  return fd;
}

// Copies `source` into the new file `name` of `dir` a block at a time and flushes it to the device.
Status<IoError> copy_new_file_synced(const std::filesystem::path& source, int dir, const char* name) {
  OwnedFd in(open_retrying(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return make_unexpected(IoError::from_errno(errno));
  OwnedFd out(openat_retrying(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (out.get() < 0) return make_unexpected(IoError::from_errno(errno));
  const auto failed = [&](int err) -> Status<IoError> {
    ::unlinkat(dir, name, 0);
    return make_unexpected(IoError::from_errno(err));
  };
  std::string block(1 << 20, '\0');
  for (;;) {
    const ssize_t got = ::read(in.get(), block.data(), block.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return failed(errno);
    }
    if (got == 0) break;
    if (const int err = write_all(out, std::string_view(block.data(), static_cast<std::size_t>(got))); err != 0) {
      return failed(err);
    }
  }
  if (::fsync(out.get()) != 0) return failed(errno);
  if (out.close() != 0) return failed(errno);
  return {};
}

Status<IoError> plain_rename_in(int dir, const char* from, const char* to) {
  if (::renameat(dir, from, dir, to) != 0) return make_unexpected(IoError::from_errno(errno));
  return {};
}

// The no-replace move for file systems that refuse renameat2's flag: a hard link fails when the
// name is taken; where hard links are refused too, a look before a plain rename.
Status<IoError> rename_no_replace_without_flag_in(int from_dir, const char* from, int to_dir, const char* to) {
  if (::linkat(from_dir, from, to_dir, to, 0) == 0) {
    // The new name is in place; a left-over old name is only a stray temporary file.
    ::unlinkat(from_dir, from, 0);
    return {};
  }
  const int err = errno;
  if (err != EPERM && !is_unsupported(err)) return make_unexpected(IoError::from_errno(err));
  // No hard links here (SMB without Unix extensions, some FUSE mounts). Every name a caller
  // publishes has one writer, so a look just before the rename is the best this file system
  // allows.
  if (entry_exists_at(to_dir, to)) return make_unexpected(already_exists_error());
  if (::renameat(from_dir, from, to_dir, to) != 0) return make_unexpected(IoError::from_errno(errno));
  return {};
}

Status<IoError> rename_no_replace_in(int dir, const char* from, const char* to) {
  if (::renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0) return {};
  const int err = errno;
  if (is_unsupported(err)) return rename_no_replace_without_flag_in(dir, from, dir, to);
  return make_unexpected(IoError::from_errno(err));
}

Result<std::string, IoError> read_all(OwnedFd& fd, const std::filesystem::path& path, std::size_t max_bytes) {
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return make_unexpected(IoError::from_errno(errno));
    }
    if (got == 0) break;
    if (static_cast<std::size_t>(got) > max_bytes - content.size()) {
      return make_unexpected(IoError::with_message(
          std::errc::file_too_large, path_text(path) + " is larger than " + std::to_string(max_bytes) + " bytes"));
    }
    content.append(buffer, static_cast<std::size_t>(got));
  }
  return content;
}

// openat2 resolving beneath `base` with no link at all; none when this kernel (or a sandbox
// filter) does not offer it, so that the caller walks instead.
std::optional<int> open_beneath(int base, const char* relative, int flags) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  long fd = -1;
  do {
    fd = ::syscall(SYS_openat2, base, relative, &how, sizeof how);
  } while (fd < 0 && (errno == EINTR || errno == EAGAIN));
  if (fd < 0 && (errno == ENOSYS || errno == EPERM || errno == E2BIG)) return std::nullopt;
  return static_cast<int>(fd);
}

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// One component at a time: each made when missing (and wanted), then opened without following.
Result<OwnedFd, IoError> walk_folders(const OwnedFd& base, const std::filesystem::path& relative,
                                      MissingFolders missing) {
  OwnedFd current(::fcntl(base.get(), F_DUPFD_CLOEXEC, 0));
  if (current.get() < 0) return make_unexpected(IoError::from_errno(errno));
  std::filesystem::path reached;
  for (const auto& part : relative) {
    reached /= part;
    if (missing == MissingFolders::Create && ::mkdirat(current.get(), part.c_str(), 0777) != 0 && errno != EEXIST) {
      return make_unexpected(IoError::from_errno(errno));
    }
    OwnedFd next(openat_retrying(current.get(), part.c_str(), kFolderFlags));
    if (next.get() < 0) {
      const int err = errno;
      struct stat info {};
      if (err == ELOOP || (err == ENOTDIR && ::fstatat(current.get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISLNK(info.st_mode))) {
        return make_unexpected(link_refused(reached));
      }
      return make_unexpected(IoError::from_errno(err));
    }
    current = std::move(next);
  }
  return current;
}

}  // namespace

Result<OwnedFd, IoError> open_folder_at(const OwnedFd& base, const std::filesystem::path& relative,
                                        MissingFolders missing) {
  const auto clean = relative.lexically_normal();
  if (clean.is_absolute() || (!clean.empty() && *clean.begin() == "..")) {
    return make_unexpected(IoError::with_message(std::errc::invalid_argument,
                                                 path_text(relative) + " is not a path below its folder"));
  }
  const std::filesystem::path inside = clean == "." ? std::filesystem::path() : clean;
  if (inside.empty()) {
    OwnedFd same(::fcntl(base.get(), F_DUPFD_CLOEXEC, 0));
    if (same.get() < 0) return make_unexpected(IoError::from_errno(errno));
    return same;
  }
  if (const std::optional<int> fd = open_beneath(base.get(), inside.c_str(), kFolderFlags)) {
    if (*fd >= 0) return OwnedFd(*fd);
    if (errno == ENOENT && missing == MissingFolders::Refuse) return make_unexpected(IoError::from_errno(errno));
    // A link on the way (refused as ELOOP, EXDEV or ENOTDIR), or a missing folder to make: the
    // walk says which component, and makes what is missing.
  }
  return walk_folders(base, inside, missing);
}

Result<OwnedFd, IoError> open_folder_below(const std::filesystem::path& base, const std::filesystem::path& folder,
                                           MissingFolders missing) {
  OwnedFd base_fd(open_retrying(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (base_fd.get() < 0) return make_unexpected(IoError::from_errno(errno));
  const std::filesystem::path relative = folder.is_absolute() ? folder.lexically_relative(base) : folder;
  if (folder.is_absolute() && relative.empty()) {
    return make_unexpected(IoError::with_message(std::errc::invalid_argument,
                                                 path_text(folder) + " is not below " + path_text(base)));
  }
  return open_folder_at(base_fd, relative, missing);
}

Result<OwnedFd, IoError> open_regular_at(const OwnedFd& folder, std::string_view name, FileAccess access) {
  if (!is_single_name(name)) return make_unexpected(not_a_name(name));
  const std::string file(name);
  const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK |
                    (access == FileAccess::Read ? O_RDONLY : O_WRONLY | O_APPEND | O_CREAT);
  OwnedFd fd(openat_retrying(folder.get(), file.c_str(), flags, 0666));
  if (fd.get() < 0) {
    if (errno == ELOOP) return make_unexpected(link_refused(file));
    // A FIFO without a reader refuses a non-blocking writer.
    if (errno == ENXIO) return make_unexpected(not_regular(file));
    return make_unexpected(IoError::from_errno(errno));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return make_unexpected(IoError::from_errno(errno));
  if (!S_ISREG(info.st_mode)) return make_unexpected(not_regular(file));
  return fd;
}

Result<std::string, IoError> read_file_at(const OwnedFd& folder, std::string_view name, std::size_t max_bytes) {
  auto fd = open_regular_at(folder, name, FileAccess::Read);
  if (!fd) return make_unexpected(fd.error());
  return read_all(*fd, std::string(name), max_bytes);
}

Status<IoError> write_new_file_at(const OwnedFd& folder, std::string_view name, std::string_view bytes) {
  if (!is_single_name(name)) return make_unexpected(not_a_name(name));
  return write_new_synced(folder.get(), std::string(name).c_str(), bytes);
}

namespace {

template <class Write, class Move>
Status<IoError> write_then_move_at(const OwnedFd& folder, std::string_view tmp, std::string_view name, Write write,
                                   Move move) {
  if (!is_single_name(tmp)) return make_unexpected(not_a_name(tmp));
  if (!is_single_name(name)) return make_unexpected(not_a_name(name));
  return write_then_move(folder.get(), std::string(tmp).c_str(), std::string(name).c_str(), write, move);
}

}  // namespace

Status<IoError> publish_new_file_at(const OwnedFd& folder, std::string_view tmp, std::string_view name,
                                    std::string_view bytes) {
  return write_then_move_at(
      folder, tmp, name, [&](int dir, const char* path) { return write_new_synced(dir, path, bytes); },
      rename_no_replace_in);
}

Status<IoError> publish_new_file_copy_at(const OwnedFd& folder, const std::filesystem::path& source,
                                         std::string_view tmp, std::string_view name) {
  return write_then_move_at(
      folder, tmp, name, [&](int dir, const char* path) { return copy_new_file_synced(source, dir, path); },
      rename_no_replace_in);
}

Status<IoError> replace_file_at(const OwnedFd& folder, std::string_view tmp, std::string_view name,
                                std::string_view bytes) {
  return write_then_move_at(
      folder, tmp, name, [&](int dir, const char* path) { return write_new_synced(dir, path, bytes); },
      plain_rename_in);
}

Status<IoError> rename_at(const OwnedFd& folder, std::string_view from, std::string_view to) {
  if (!is_single_name(from)) return make_unexpected(not_a_name(from));
  if (!is_single_name(to)) return make_unexpected(not_a_name(to));
  return plain_rename_in(folder.get(), std::string(from).c_str(), std::string(to).c_str());
}

Status<IoError> rename_no_replace_at(const OwnedFd& folder, std::string_view from, std::string_view to) {
  if (!is_single_name(from)) return make_unexpected(not_a_name(from));
  if (!is_single_name(to)) return make_unexpected(not_a_name(to));
  return rename_no_replace_in(folder.get(), std::string(from).c_str(), std::string(to).c_str());
}

Status<IoError> remove_at(const OwnedFd& folder, std::string_view name) {
  if (!is_single_name(name)) return make_unexpected(not_a_name(name));
  if (::unlinkat(folder.get(), std::string(name).c_str(), 0) != 0) return make_unexpected(IoError::from_errno(errno));
  return {};
}

Result<std::string, IoError> read_file(const std::filesystem::path& path) {
  return read_file(path, std::string().max_size());
}

Result<std::string, IoError> read_file(const std::filesystem::path& path, std::size_t max_bytes) {
  OwnedFd fd(open_retrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return make_unexpected(IoError::from_errno(errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return make_unexpected(IoError::from_errno(errno));
  if (!S_ISREG(info.st_mode)) return make_unexpected(not_regular(path));
  return read_all(fd, path, max_bytes);
}

Result<OpenedBelow, IoError> open_regular_below(const std::filesystem::path& folder, const std::filesystem::path& path) {
  std::filesystem::path base = folder.lexically_normal();
  if (!base.has_filename()) base = base.parent_path();  // "/library/" is "/library"
  const std::filesystem::path relative =
      path.is_absolute() ? path.lexically_normal().lexically_relative(base) : path.lexically_normal();
  if (relative.empty() || relative == "." || *relative.begin() == ".." || !relative.has_filename()) {
    return make_unexpected(IoError::with_message(std::errc::permission_denied,
                                                 path_text(path) + " leads out of " + path_text(folder)));
  }
  // Each folder on the way is opened without following a link, and the file itself too: nothing
  // outside is ever opened, let alone read. A FIFO is not waited for.
  auto dir = open_folder_below(folder, relative.parent_path(), MissingFolders::Refuse);
  if (!dir) return make_unexpected(dir.error());
  OwnedFd fd(openat_retrying(dir->get(), relative.filename().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (fd.get() < 0) {
    if (errno == ELOOP) return make_unexpected(link_refused(path));
    return make_unexpected(IoError::from_errno(errno));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return make_unexpected(IoError::from_errno(errno));
  if (!S_ISREG(info.st_mode)) return make_unexpected(not_regular(path));
  std::optional<std::filesystem::path> opened = real_path("/proc/self/fd/" + std::to_string(fd.get()));
  if (!opened) return make_unexpected(IoError::from_errno(errno));
  return OpenedBelow{std::move(fd), std::move(*opened)};
}

Result<std::string, IoError> read_file_below(const std::filesystem::path& folder, const std::filesystem::path& path,
                                             std::size_t max_bytes) {
  auto opened = open_regular_below(folder, path);
  if (!opened) return make_unexpected(opened.error());
  return read_all(opened->fd, path, max_bytes);
}

Result<std::filesystem::path, IoError> regular_file_below(const std::filesystem::path& folder,
                                                          const std::filesystem::path& path) {
  auto opened = open_regular_below(folder, path);
  if (!opened) return make_unexpected(opened.error());
  return std::move(opened->real);
}

std::optional<std::filesystem::path> real_path(const std::filesystem::path& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::filesystem::path(resolved.get());
}

Status<IoError> write_file_synced(const std::filesystem::path& path, std::string_view bytes) {
  return write_synced(AT_FDCWD, path.c_str(), O_TRUNC, bytes);
}

Status<IoError> write_new_file(const std::filesystem::path& path, std::string_view bytes) {
  return write_new_synced(AT_FDCWD, path.c_str(), bytes, Flush::No);
}

Status<IoError> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  const int err = errno;
  if (is_unsupported(err)) return detail::rename_no_replace_without_flag(from, to);
  return make_unexpected(IoError::from_errno(err));
}

namespace detail {

Status<IoError> rename_no_replace_without_flag(const std::filesystem::path& from,
                                               const std::filesystem::path& to) {
  return rename_no_replace_without_flag_in(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str());
}

}  // namespace detail

namespace {

// The path forms: the target's folder is the caller's to trust; the write and the move happen
// inside it by name.
template <class Write, class Move>
Status<IoError> write_then_move_path(const std::filesystem::path& tmp, const std::filesystem::path& target,
                                     Write write, Move move) {
  auto folder = open_parent(target);
  if (!folder) return make_unexpected(folder.error());
  if (tmp.parent_path() != target.parent_path()) {
    return make_unexpected(IoError::with_message(
        std::errc::invalid_argument, path_text(tmp) + " is not in the folder of " + path_text(target)));
  }
  return write_then_move(folder->get(), tmp.filename().c_str(), target.filename().c_str(), write, move);
}

}  // namespace

Status<IoError> publish_new_file(const std::filesystem::path& tmp, const std::filesystem::path& target,
                                 std::string_view bytes) {
  return write_then_move_path(
      tmp, target, [&](int dir, const char* name) { return write_new_synced(dir, name, bytes); },
      rename_no_replace_in);
}

Status<IoError> replace_file(const std::filesystem::path& tmp, const std::filesystem::path& target,
                             std::string_view bytes) {
  return write_then_move_path(
      tmp, target, [&](int dir, const char* name) { return write_new_synced(dir, name, bytes); }, plain_rename_in);
}

}  // namespace quillory::platform
