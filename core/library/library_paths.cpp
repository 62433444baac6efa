#include "core/library/library_paths.h"

#include <system_error>
#include <vector>

#include "core/base/path_text.h"
#include "core/base/uuid.h"
#include "platform/dirs.h"

namespace quillory {

namespace {

// Whole components, without the empty and "." ones that repeated, trailing or "./" separators
// leave, so that "/a//b/" and "/a/b" compare equal.
std::vector<std::filesystem::path> components(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> out;
  for (const auto& part : path) {
    if (part.empty() || part == ".") continue;
    out.push_back(part);
  }
  return out;
}

}  // namespace

std::filesystem::path dot_dir(const std::filesystem::path& root) { return root / ".quillory"; }
std::filesystem::path thumbnails_dir(const std::filesystem::path& root) { return dot_dir(root) / "thumbnails"; }
std::filesystem::path proxies_dir(const std::filesystem::path& root) { return dot_dir(root) / "proxies"; }
std::filesystem::path faces_dir(const std::filesystem::path& root) { return dot_dir(root) / "faces"; }
std::filesystem::path masks_dir(const std::filesystem::path& root) { return dot_dir(root) / "masks"; }
std::filesystem::path derived_dir(const std::filesystem::path& root) { return dot_dir(root) / "derived"; }
std::filesystem::path sync_dir(const std::filesystem::path& root) { return dot_dir(root) / "sync"; }
std::filesystem::path snapshots_dir(const std::filesystem::path& root) { return sync_dir(root) / "snapshots"; }
std::filesystem::path device_sync_dir(const std::filesystem::path& root, const Uuid& device) {
  return sync_dir(root) / device.to_string();
}

std::filesystem::path sharded_file_path(const std::filesystem::path& folder, const ContentHash& hash,
                                        std::string_view suffix) {
  const auto hex = hash.to_hex();
  return folder / hex.substr(0, 2) / (hex + "." + std::string(suffix));
}

std::filesystem::path thumb_file_path(const std::filesystem::path& root, const ContentHash& hash,
                                      std::uint32_t size) {
  return sharded_file_path(thumbnails_dir(root), hash, std::to_string(size) + ".webp");
}

std::filesystem::path face_crop_path(const std::filesystem::path& root, const ContentHash& hash,
                                     const Uuid& face) {
  return sharded_file_path(faces_dir(root), hash, face.to_string() + ".webp");
}

std::filesystem::path proxy_file_path(const std::filesystem::path& root, const ContentHash& hash) {
  return sharded_file_path(proxies_dir(root), hash, "mp4");
}

std::filesystem::path subject_mask_path(const std::filesystem::path& root, const ContentHash& hash) {
  return sharded_file_path(masks_dir(root), hash, "subject.png");
}

std::filesystem::path library_path_resolve(const std::filesystem::path& root, std::string_view relative) {
  auto out = root;
  std::size_t start = 0;
  while (start <= relative.size()) {
    const auto end = std::min(relative.find('/', start), relative.size());
    // A piece never holds "/", so appending it can never replace the root.
    if (end > start) out /= std::filesystem::path(std::string(relative.substr(start, end - start)));
    start = end + 1;
  }
  return out;
}

Result<std::filesystem::path, LibraryError> library_path_resolve_checked(const std::filesystem::path& root,
                                                                         std::string_view relative) {
  if (!relative_path_is_safe(relative)) {
    return make_unexpected(LibraryError::path_outside_root(root, std::filesystem::path(std::string(relative))));
  }
  return library_path_resolve(root, relative);
}

Result<std::filesystem::path, LibraryError> library_thumb_path_resolve_checked(const std::filesystem::path& root,
                                                                               std::string_view stored) {
  constexpr std::string_view kThumbsPrefix = ".quillory/thumbnails/";
  if (!stored.starts_with(kThumbsPrefix) || !relative_path_is_safe(stored.substr(kThumbsPrefix.size()))) {
    return make_unexpected(LibraryError::path_outside_root(root, std::filesystem::path(std::string(stored))));
  }
  return library_path_resolve(root, stored);
}

Result<std::string, LibraryError> library_path_relativize(const std::filesystem::path& root,
                                                          const std::filesystem::path& absolute) {
  const auto root_parts = components(root);
  const auto parts = components(absolute);
  const bool under_root = parts.size() >= root_parts.size() &&
                          std::equal(root_parts.begin(), root_parts.end(), parts.begin());
  if (!under_root) return make_unexpected(LibraryError::path_outside_root(root, absolute));
  std::string out;
  for (auto it = parts.begin() + static_cast<std::ptrdiff_t>(root_parts.size()); it != parts.end(); ++it) {
    if (!out.empty()) out += '/';
    out += path_text(*it);
  }
  return out;
}

bool relative_path_is_safe(std::string_view relative) {
  if (relative.empty() || relative.find_first_of(":\\") != std::string_view::npos) return false;
  std::size_t start = 0;
  for (;;) {
    const auto end = relative.find('/', start);
    const auto piece = relative.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (piece.empty() || piece.front() == '.') return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

std::string relative_path_parent(std::string_view relative) {
  const auto slash = relative.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(relative.substr(0, slash));
}

std::filesystem::path logs_dir(const std::filesystem::path& root, bool on_network_volume,
                               const std::filesystem::path& catalog_file) {
  if (on_network_volume && catalog_file.has_parent_path()) return catalog_file.parent_path() / "logs";
  return dot_dir(root) / "logs";
}

Result<std::filesystem::path, LibraryError> default_library_location() {
  const auto home = platform::home_dir();
  if (!home) return make_unexpected(LibraryError::home_unresolvable());
  return *home / "Quillory Library";
}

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
