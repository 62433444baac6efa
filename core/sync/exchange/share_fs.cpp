#include "core/sync/exchange/share_fs.h"

#include <system_error>

#include "core/library/share_files.h"
#include "platform/files.h"

namespace quillory {

Result<std::vector<ShareEntry>, IoError> LocalShareFs::list(const std::filesystem::path& dir) const {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) return make_unexpected(IoError::from_code(ec));
  std::vector<ShareEntry> entries;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    std::error_code type_ec;
    const bool directory = it->symlink_status(type_ec).type() == std::filesystem::file_type::directory;
    entries.push_back({it->path().filename().string(), directory && !type_ec});
  }
  if (ec) return make_unexpected(IoError::from_code(ec));
  return entries;
}

Result<std::string, IoError> LocalShareFs::read(const std::filesystem::path& path, std::size_t max_bytes) const {
  return platform::read_file_below(within_, path, max_bytes);
}

Result<std::filesystem::path, IoError> LocalShareFs::database_file(const std::filesystem::path& path) const {
  return platform::regular_file_below(within_, path);
}

Status<IoError> LocalShareFs::publish(const std::filesystem::path& dir, std::string_view name,
                                      std::string_view bytes) const {
  return share_file_publish(dir, name, bytes);
}

Status<IoError> LocalShareFs::publish_file(const std::filesystem::path& dir, std::string_view name,
                                           const std::filesystem::path& source) const {
  return share_file_publish_copy(dir, name, source);
}

Status<IoError> LocalShareFs::remove(const std::filesystem::path& path) const { return share_file_remove(path); }

}  // namespace quillory
