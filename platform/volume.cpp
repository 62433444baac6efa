#include "platform/volume.h"

#include <sys/vfs.h>

#include <cerrno>

namespace quillory::platform {

std::optional<std::uint32_t> file_system_type(const std::filesystem::path& folder) {
  struct statfs info {};
  int rc = 0;
  do {
    rc = statfs(folder.c_str(), &info);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return std::nullopt;
  // The magic numbers are 32-bit values; f_type is a signed word on some architectures.
  return static_cast<std::uint32_t>(static_cast<unsigned long>(info.f_type));
}

}  // namespace quillory::platform
