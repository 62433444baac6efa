#include "core/hash/read_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>

namespace quillory {

Result<ReadOnlyFile, IoError> ReadOnlyFile::open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return make_unexpected(IoError::from_errno(errno));
  return ReadOnlyFile(fd);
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

Result<std::uint64_t, IoError> ReadOnlyFile::length() const {
  struct stat info {};
  if (::fstat(fd_.get(), &info) != 0) return make_unexpected(IoError::from_errno(errno));
  return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace quillory
