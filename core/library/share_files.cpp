#include "core/library/share_files.h"

#include <sys/stat.h>

#include <system_error>

#include "core/base/path_text.h"
#include "core/base/uuid.h"
#include "platform/files.h"

namespace quillory {
namespace {

// The nearest of `dir` and its ancestors named exactly ".quillory", or an empty path.
std::filesystem::path enclosing_library_folder(const std::filesystem::path& dir) {
  for (auto p = dir; !p.empty(); p = p.parent_path()) {
    if (p.filename() == ".quillory") return p;
    if (p.parent_path() == p) break;
  }
  return {};
}

bool has_entry(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

IoError already_on_share(const std::filesystem::path& target) {
  return IoError::with_message(std::errc::file_exists, path_text(target) + " is already on the share");
}

}  // namespace

Status<IoError> share_dir_create(const std::filesystem::path& dir) {
  if (const auto library_folder = enclosing_library_folder(dir); !library_folder.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(library_folder, ec)) {
      return make_unexpected(IoError::with_message(
          std::errc::no_such_file_or_directory, "the library folder of " + path_text(dir) + " is not there"));
    }
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return make_unexpected(IoError::from_code(ec));
  return {};
}

namespace {

// `put` moves the content from a temporary name to the target without replacing anything.
template <class Put>
Status<IoError> publish_with(const std::filesystem::path& dir, std::string_view name, Put put) {
  if (auto created = share_dir_create(dir); !created) return created;
  const auto target = dir / name;
  // Looking first spares the write when the file is there already; the no-replace move below
  // is what guarantees that an existing file is never replaced.
  if (has_entry(target)) return make_unexpected(already_on_share(target));
  const auto tmp = dir / (std::string(name) + ".tmp-" + Uuid::new_v4().to_string());
  auto published = put(tmp, target);
  if (!published && published.error().is_already_exists()) return make_unexpected(already_on_share(target));
  return published;
}

}  // namespace

Status<IoError> share_file_publish(const std::filesystem::path& dir, std::string_view name,
                                   std::string_view bytes) {
  return publish_with(dir, name, [&](const std::filesystem::path& tmp, const std::filesystem::path& target) {
    return platform::publish_new_file(tmp, target, bytes);
  });
}

Status<IoError> share_file_publish_copy(const std::filesystem::path& dir, std::string_view name,
                                        const std::filesystem::path& source) {
  return publish_with(dir, name, [&](const std::filesystem::path& tmp, const std::filesystem::path& target) {
    return platform::publish_new_file_copy(source, tmp, target);
  });
}

}  // namespace quillory
