#include "core/library/asset_derived_files.h"

#include <string>
#include <system_error>

#include "core/base/path_text.h"
#include "core/library/library_paths.h"

namespace quillory {

namespace fs = std::filesystem;

namespace {

// Thumbnails, proxies, masks and face crops. The machine-learning artifacts on the share are
// not among them: keyed by the content, they are every computer's results, which a computer that
// still holds the content, or this one importing it again, takes over.
std::vector<fs::path> content_addressed_folders(const fs::path& root) {
  return {thumbnails_dir(root), proxies_dir(root), masks_dir(root), faces_dir(root)};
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
