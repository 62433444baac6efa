#include "core/actions/export_names.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <system_error>

namespace quillory {

Status<std::string> export_folder_check(const std::filesystem::path& folder) {
  if (folder.empty()) return make_unexpected(std::string("no destination folder was given"));
  if (!folder.is_absolute()) return make_unexpected(std::string("the destination folder is not an absolute path"));
  return {};
}

namespace {

struct SplitName {
  std::string stem;
  std::optional<std::string> extension;
};

SplitName split_name(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (name == ".." || dot == std::string_view::npos || dot == 0) return {std::string(name), std::nullopt};
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool nothing_at(const std::filesystem::path& path) {
  std::error_code error;
  (void)std::filesystem::symlink_status(path, error);
  return static_cast<bool>(error);
}

}  // namespace

std::string export_safe_name(std::string_view filename) {
  const std::size_t slash = filename.find_last_of("/\\");
  std::string name(slash == std::string_view::npos ? filename : filename.substr(slash + 1));
  std::erase(name, '\0');
  if (name.empty() || name == "." || name == "..") return "export";
  return name;
}

std::string rendered_export_name(std::string_view filename, bool removes_background) {
  const SplitName split = split_name(filename);
  const std::string extension = lower(split.extension.value_or(""));
  if (removes_background) return split.stem + ".png";
  if (extension == "png" || extension == "jpg" || extension == "jpeg") return std::string(filename);
  return split.stem + ".jpg";
}

std::filesystem::path unique_destination_path(const std::filesystem::path& dir, std::string_view name) {
  std::filesystem::path candidate = dir / std::string(name);
  if (nothing_at(candidate)) return candidate;
  const SplitName split = split_name(name);
  for (std::uint64_t n = 1;; ++n) {
    std::string numbered = split.stem + " (" + std::to_string(n) + ")";
    if (split.extension) numbered += "." + *split.extension;
    candidate = dir / numbered;
    if (nothing_at(candidate)) return candidate;
  }
}

}  // namespace quillory
