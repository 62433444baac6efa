#include "core/library/library_layout.h"

#include <system_error>

#include "core/base/uuid.h"
#include "core/library/library_paths.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

Status<LibraryError> io_failure(const fs::path& path, std::error_code ec) {
  return make_unexpected(LibraryError::io(path, IoError::from_code(ec)));
}

Status<LibraryError> build_and_move(const fs::path& staging, const fs::path& target, const Manifest& manifest) {
  for (const char* folder : {"thumbnails", "proxies", "logs"}) {
    std::error_code ec;
    fs::create_directories(staging / folder, ec);
    if (ec) return io_failure(staging / folder, ec);
  }
  if (auto written = manifest_write(staging, manifest); !written) return written;

  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(target, ec))) {
    // Removes only an empty folder: a ".quillory" that holds anything is never thrown away.
    fs::remove(target, ec);
    if (ec) return io_failure(target, ec);
  }
  fs::rename(staging, target, ec);
  if (ec) return io_failure(staging, ec);
  return {};
}

}  // namespace

Status<LibraryError> library_layout_create(const fs::path& root, const Manifest& manifest) {
  const auto staging = root / (".quillory.tmp." + Uuid::new_v4().to_string());
  auto built = build_and_move(staging, dot_dir(root), manifest);
  if (!built) {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
  }
  return built;
}

}  // namespace quillory
