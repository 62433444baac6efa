#include "core/adopt/adopt_checks.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "core/base/io_error.h"
#include "core/base/path_text.h"
#include "core/library/library_paths.h"

namespace quillory {
namespace {

bool holds_library(const std::filesystem::path& folder) {
  std::error_code ec;
  return std::filesystem::exists(dot_dir(folder), ec);
}

// The first library below the folder, links not followed.
std::optional<std::filesystem::path> library_below(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied,
                                                   ec);
  for (const std::filesystem::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    if (!it->is_directory(ec) || it->is_symlink(ec)) continue;
    if (it->path().filename() == dot_dir(folder).filename()) {
      it.disable_recursion_pending();
      continue;
    }
    if (holds_library(it->path())) return it->path();
  }
  return std::nullopt;
}

}  // namespace

Status<std::string> adopt_folder_check(const std::filesystem::path& folder) {
  const std::string refused = "cannot adopt " + path_text(folder) + ": ";
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return make_unexpected(refused + IoError::from_errno(errno).text());
  if (S_ISLNK(info.st_mode)) return make_unexpected(refused + "it is a symbolic link; pick the folder it points to");
  if (!S_ISDIR(info.st_mode)) return make_unexpected(refused + "it is not a folder");
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) {
    return make_unexpected(refused + "the folder cannot be read (" + IoError::from_errno(errno).text() + ")");
  }
  ::closedir(listing);
  if (holds_library(folder)) return make_unexpected(refused + "it already holds a library; open it instead");
  const std::filesystem::path absolute = std::filesystem::absolute(folder).lexically_normal();
  for (std::filesystem::path up = absolute.parent_path(); !up.empty(); up = up.parent_path()) {
    if (holds_library(up)) return make_unexpected(refused + "it lies inside the library at " + path_text(up));
    if (up == up.root_path()) break;
  }
  if (const auto below = library_below(folder)) {
    return make_unexpected(refused + "it holds another library at " + path_text(*below));
  }
  return {};
}

}  // namespace quillory
