#include "core/hash/read_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>

#include "core/base/path_text.h"
#include "platform/files.h"

namespace quillory {

Result<ReadOnlyFile, IoError> ReadOnlyFile::open(const std::filesystem::path& path) {
  // Non-blocking, so that a FIFO put where a file was expected is refused instead of waited on;
  // reads of a regular file never wait anyway.
  platform::OwnedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.is_open()) return make_unexpected(IoError::from_errno(errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return make_unexpected(IoError::from_errno(errno));
  if (S_ISDIR(info.st_mode)) return make_unexpected(IoError::from_errno(EISDIR));
  if (!S_ISREG(info.st_mode)) {
    return make_unexpected(IoError::with_message(std::errc::invalid_argument, path_text(path) + " is not a regular file"));
  }
  return ReadOnlyFile(fd.release());
}

Result<ReadOnlyFile, IoError> ReadOnlyFile::adopt(platform::OwnedFd fd) {
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return make_unexpected(IoError::from_errno(errno));
  if (!S_ISREG(info.st_mode)) return make_unexpected(IoError::with_message(std::errc::invalid_argument, "not a regular file"));
  return ReadOnlyFile(fd.release());
}

Result<ReadOnlyFile, IoError> ReadOnlyFile::open_below(const std::filesystem::path& folder,
                                                       const std::filesystem::path& path) {
  auto opened = platform::open_regular_below(folder, path);
  if (!opened) return make_unexpected(opened.error());
  return ReadOnlyFile(opened->fd.release());
}

Result<std::size_t, IoError> ReadOnlyFile::read_some(std::span<std::uint8_t> buffer) const {
  for (;;) {
    const ssize_t n = ::read(fd_.get(), buffer.data(), buffer.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return make_unexpected(IoError::from_errno(errno));
  }
}

Result<std::size_t, IoError> ReadOnlyFile::read_at(std::uint64_t offset,
                                                   std::span<std::uint8_t> buffer) const {
  constexpr auto kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  std::size_t done = 0;
  while (done < buffer.size()) {
    const std::uint64_t at = offset + done;
    if (offset > kMaxOffset || at > kMaxOffset) {
      return make_unexpected(IoError::with_message(std::errc::invalid_argument, "offset out of range"));
    }
    const ssize_t n = ::pread(fd_.get(), buffer.data() + done, buffer.size() - done, static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      return make_unexpected(IoError::from_errno(errno));
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool FileStamp::operator==(const FileStamp& other) const {
  return size == other.size && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

Result<FileStamp, IoError> ReadOnlyFile::stamp() const {
  struct stat info {};
  if (::fstat(fd_.get(), &info) != 0) return make_unexpected(IoError::from_errno(errno));
  return FileStamp{static_cast<std::uint64_t>(info.st_size), info.st_mtim};
}

Status<IoError> ReadOnlyFile::rewind() const {
  if (::lseek(fd_.get(), 0, SEEK_SET) != 0) return make_unexpected(IoError::from_errno(errno));
  return {};
}

Result<std::uint64_t, IoError> ReadOnlyFile::length() const {
  struct stat info {};
  if (::fstat(fd_.get(), &info) != 0) return make_unexpected(IoError::from_errno(errno));
  return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace quillory
