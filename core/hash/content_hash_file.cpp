#include "core/hash/content_hash_file.h"

#include <blake3.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace quillory {

namespace {

constexpr std::size_t kReadBufferBytes = 64 * 1024;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

Result<ContentHash, IoError> content_hash_file(const std::filesystem::path& path) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return make_unexpected(IoError::from_errno(errno));

  blake3_hasher hasher;
  blake3_hasher_init(&hasher);
  std::vector<std::uint8_t> buffer(kReadBufferBytes);
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return make_unexpected(IoError::from_errno(errno));
    }
    if (n == 0) break;
    blake3_hasher_update(&hasher, buffer.data(), static_cast<std::size_t>(n));
  }
  ContentHash::Bytes digest{};
  blake3_hasher_finalize(&hasher, digest.data(), digest.size());
  return ContentHash(digest);
}

Result<ContentHash, std::string> content_hash_deserialize(const Json& value) {
  if (!value.is_string()) {
    return make_unexpected(std::string("invalid type: ") + value.type_name() +
                           ", expected a content hash text");
  }
  const auto& text = value.get_ref<const std::string&>();
  if (auto hash = ContentHash::from_hex(text)) return *hash;
  return make_unexpected("not a content hash: " + text);
}

}  // namespace quillory
