/*
 * Decides whether a requested path may be read, by comparing its real location with the real
 * locations of the allowed folders. The allow methods store folders as normalised text without
 * requiring that they exist, and resolve looks them up on disk at each call. One mutex guards the
 * list, and it's held for list access and not during disk lookups.
 */
#include "app/shell/asset_scope.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "core/base/path_text.h"
#include "platform/files.h"

namespace quillory::shell {
namespace {

bool malformed(std::string_view path) {
  if (path.empty() || path.front() != '/') return true;
  if (path.find('\0') != std::string_view::npos) return true;
  const std::filesystem::path lexical{std::string(path)};
  // Compares whole components, so a name such as "a..b" passes.
  return std::any_of(lexical.begin(), lexical.end(), [](const std::filesystem::path& piece) { return piece == ".."; });
}

}  // namespace

void AssetScope::allow_directory(const std::filesystem::path& folder) {
  allow({std::filesystem::absolute(folder).lexically_normal(), {}});
}

void AssetScope::allow_directory_below(const std::filesystem::path& base, const std::filesystem::path& folder) {
  const std::filesystem::path normal_base = std::filesystem::absolute(base).lexically_normal();
  const std::filesystem::path relative =
      std::filesystem::absolute(folder).lexically_normal().lexically_relative(normal_base);
  // A base of /lib with the folder /lib/proxies is stored as "/lib" and "proxies". The base
  // compared with itself gives ".", stored as empty so that real_folder takes the base alone.
  allow({normal_base, relative == "." ? std::filesystem::path() : relative});
}

void AssetScope::allow(Allowed allowed) {
  std::lock_guard lock(mutex_);
  if (std::find(folders_.begin(), folders_.end(), allowed) == folders_.end()) folders_.push_back(std::move(allowed));
}

std::optional<std::filesystem::path> AssetScope::real_folder(const Allowed& allowed) {
  std::optional<std::filesystem::path> base = platform::real_path(allowed.base);
  if (!base || allowed.folder.empty()) return base;
  // Refuses a missing folder instead of creating it, so a folder not made yet admits nothing for
  // now.
  if (!platform::open_folder_below(*base, allowed.folder, platform::MissingFolders::Refuse)) return std::nullopt;
  // No link on the way, so the real path is the base's with the same components.
  return *base / allowed.folder;
}

Result<std::filesystem::path, AssetRefusal> AssetScope::resolve(std::string_view path) const {
  if (malformed(path)) return make_unexpected(AssetRefusal::Malformed);
  const std::optional<std::filesystem::path> file = platform::real_path(std::string(path));
  if (!file) return make_unexpected(AssetRefusal::NotFound);
  std::vector<Allowed> folders;
  {
    // Copied so that slow disk calls below don't hold up other requests or a folder being added.
    std::lock_guard lock(mutex_);
    folders = folders_;
  }
  // Folders are resolved at each request: one may have been created, or be a link itself.
  const bool inside = std::any_of(folders.begin(), folders.end(), [&](const Allowed& allowed) {
    const std::optional<std::filesystem::path> folder = real_folder(allowed);
    return folder && path_is_within(*file, *folder);
  });
  if (!inside) return make_unexpected(AssetRefusal::OutsideScope);
  struct stat info {};
  // Checked last: a directory outside the scope is OutsideScope, one inside it is NotFound.
  if (::stat(file->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return make_unexpected(AssetRefusal::NotFound);
  return *file;
}

AssetScope& asset_scope() {
  static AssetScope scope;
  return scope;
}

}  // namespace quillory::shell
