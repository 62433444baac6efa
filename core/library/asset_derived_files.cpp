#include "core/library/asset_derived_files.h"

#include <string>
#include <system_error>

#include "core/base/path_text.h"
#include "core/library/library_paths.h"

namespace quillory {

namespace fs = std::filesystem;

namespace {

// The real folders directly inside `folder`; a link to a folder is not one.
std::vector<fs::path> subfolders(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code code;
  fs::directory_iterator it(folder, code);
  for (; !code && it != fs::directory_iterator(); it.increment(code)) {
    std::error_code type_code;
    if (it->symlink_status(type_code).type() == fs::file_type::directory) out.push_back(it->path());
  }
  return out;
}

// Thumbnails, proxies, masks and face crops, then the artifacts of each kind and version.
std::vector<fs::path> content_addressed_folders(const fs::path& root) {
  std::vector<fs::path> folders{thumbnails_dir(root), proxies_dir(root), masks_dir(root), faces_dir(root)};
  for (const fs::path& kind : subfolders(derived_dir(root))) {
    for (fs::path& version : subfolders(kind)) folders.push_back(std::move(version));
  }
  return folders;
}

}  // namespace

std::vector<fs::path> asset_derived_files(const fs::path& root, const ContentHash& hash) {
  const std::string hex = hash.to_hex();
  const std::string prefix = hex + ".";
  std::vector<fs::path> files;
  for (const fs::path& folder : content_addressed_folders(root)) {
    std::error_code code;
    fs::directory_iterator it(folder / hex.substr(0, 2), code);
    for (; !code && it != fs::directory_iterator(); it.increment(code)) {
      if (utf8_lossy(it->path().filename().native()).starts_with(prefix)) files.push_back(it->path());
    }
  }
  return files;
}

}  // namespace quillory
