#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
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

bool entry_exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Makes a rename into the folder survive a power cut. The moved file is in place with its
// content on the device already; where the folder cannot be flushed (no read permission, a
// share that refuses it) reporting the move as failed would only make callers write the same
// content again under new names, so this is best effort.
void flush_dir_entries(const std::filesystem::path& dir) {
  OwnedFd fd(open_retrying(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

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

// A file opened with O_EXCL was created here, so a failure removes it again.
Status<IoError> write_synced(const std::filesystem::path& path, int flags, std::string_view bytes,
                             Flush flush = Flush::ToDevice) {
  OwnedFd fd(open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666));
  if (fd.get() < 0) return make_unexpected(IoError::from_errno(errno));
  const auto failed = [&](int err) -> Status<IoError> {
    if ((flags & O_EXCL) != 0) ::unlink(path.c_str());
    return make_unexpected(IoError::from_errno(err));
  };
  if (const int err = write_all(fd, bytes); err != 0) return failed(err);
  if (flush == Flush::ToDevice && ::fsync(fd.get()) != 0) return failed(errno);
  if (fd.close() != 0) return failed(errno);
  return {};
}

// `write` creates the new file `tmp` with its content flushed to the device.
template <class Write, class Move>
Status<IoError> write_then_move(const std::filesystem::path& tmp, const std::filesystem::path& target, Write write,
                                Move move) {
  auto written = write(tmp);
  if (!written && written.error().is_already_exists()) {
    // Unlinking removes a planted link itself, not what it points to.
    ::unlink(tmp.c_str());
    written = write(tmp);
  }
  if (!written) return written;
  if (auto moved = move(tmp, target); !moved) {
    ::unlink(tmp.c_str());
    return moved;
  }
  const auto folder = target.parent_path();
  flush_dir_entries(folder.empty() ? std::filesystem::path(".") : folder);
  return {};
}

// Copies `source` into the new file `path` a block at a time and flushes it to the device.
Status<IoError> copy_new_file_synced(const std::filesystem::path& source, const std::filesystem::path& path) {
  OwnedFd in(open_retrying(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return make_unexpected(IoError::from_errno(errno));
  OwnedFd out(open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (out.get() < 0) return make_unexpected(IoError::from_errno(errno));
  const auto failed = [&](int err) -> Status<IoError> {
    ::unlink(path.c_str());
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

Status<IoError> plain_rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return make_unexpected(IoError::from_errno(errno));
  return {};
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

}  // namespace

Result<std::string, IoError> read_file(const std::filesystem::path& path) {
  return read_file(path, std::string().max_size());
}

Result<std::string, IoError> read_file(const std::filesystem::path& path, std::size_t max_bytes) {
  OwnedFd fd(open_retrying(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return make_unexpected(IoError::from_errno(errno));
  return read_all(fd, path, max_bytes);
}

Result<OpenedBelow, IoError> open_regular_below(const std::filesystem::path& folder, const std::filesystem::path& path) {
  OwnedFd fd(open_retrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (fd.get() < 0) {
    if (errno == ELOOP) {
      return make_unexpected(IoError::with_message(std::errc::permission_denied,
                                                   path_text(path) + " is a symbolic link, which is not followed"));
    }
    return make_unexpected(IoError::from_errno(errno));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return make_unexpected(IoError::from_errno(errno));
  if (!S_ISREG(info.st_mode)) {
    return make_unexpected(IoError::with_message(std::errc::invalid_argument, path_text(path) + " is not a regular file"));
  }
  // Judged on what was opened, so that a folder swapped for a link after the open cannot lead out.
  std::optional<std::filesystem::path> opened = real_path("/proc/self/fd/" + std::to_string(fd.get()));
  const std::optional<std::filesystem::path> real_folder = real_path(folder);
  if (!opened || !real_folder || !path_is_within(*opened, *real_folder)) {
    return make_unexpected(IoError::with_message(std::errc::permission_denied,
                                                 path_text(path) + " leads out of " + path_text(folder)));
  }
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
  return write_synced(path, O_TRUNC, bytes);
}

Status<IoError> write_new_file_synced(const std::filesystem::path& path, std::string_view bytes) {
  return write_synced(path, O_EXCL | O_NOFOLLOW, bytes);
}

Status<IoError> write_new_file(const std::filesystem::path& path, std::string_view bytes) {
  return write_synced(path, O_EXCL | O_NOFOLLOW, bytes, Flush::No);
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
  if (::link(from.c_str(), to.c_str()) == 0) {
    // The new name is in place; a left-over old name is only a stray temporary file.
    ::unlink(from.c_str());
    return {};
  }
  const int err = errno;
  if (err != EPERM && !is_unsupported(err)) return make_unexpected(IoError::from_errno(err));
  // No hard links here (SMB without Unix extensions, some FUSE mounts). Every name a caller
  // publishes has one writer, so a look just before the rename is the best this file system
  // allows.
  if (entry_exists(to)) return make_unexpected(already_exists_error());
  return plain_rename(from, to);
}

}  // namespace detail

Status<IoError> publish_new_file(const std::filesystem::path& tmp, const std::filesystem::path& target,
                                 std::string_view bytes) {
  return write_then_move(
      tmp, target, [&](const std::filesystem::path& path) { return write_new_file_synced(path, bytes); },
      rename_no_replace);
}

Status<IoError> publish_new_file_copy(const std::filesystem::path& source, const std::filesystem::path& tmp,
                                      const std::filesystem::path& target) {
  return write_then_move(
      tmp, target, [&](const std::filesystem::path& path) { return copy_new_file_synced(source, path); },
      rename_no_replace);
}

Status<IoError> replace_file(const std::filesystem::path& tmp, const std::filesystem::path& target,
                             std::string_view bytes) {
  return write_then_move(
      tmp, target, [&](const std::filesystem::path& path) { return write_new_file_synced(path, bytes); },
      plain_rename);
}

}  // namespace quillory::platform
