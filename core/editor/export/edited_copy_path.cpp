/*
 * Finds a free name for an edited copy by probing numbered candidates in the original's folder, so
 * a/cat.PNG gives a/cat_edited_1.png when that is free. The name is probed, not reserved: the
 * later write must still cope with a file that has appeared there.
 */
#include "core/editor/export/edited_copy_path.h"

#include <string>
#include <system_error>

#include "core/base/path_text.h"

namespace quillory {
namespace {

constexpr unsigned kMaxCopies = 100000;

bool has_file_name(const std::filesystem::path& path) {
  const auto name = path.filename();
  return !name.empty() && name != "." && name != "..";
}

}  // namespace

bool path_has_png_extension(const std::filesystem::path& path) {
  if (!has_file_name(path)) return false;
  const std::string extension = path.extension().native();  // ".png", or empty for ".png" alone
  // The four bytes are the dot and three letters.
  if (extension.size() != 4 || !utf8_valid(extension)) return false;
  std::string lower;
  for (char c : extension.substr(1)) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  return lower == "png";
}

std::optional<std::filesystem::path> edited_copy_path(const std::filesystem::path& original) {
  if (!has_file_name(original)) return std::nullopt;
  const std::filesystem::path folder = original.parent_path();
  const std::string stem = utf8_lossy(original.stem().native());
  const std::string extension = path_has_png_extension(original) ? "png" : "jpg";
  for (unsigned n = 1; n <= kMaxCopies; ++n) {
    std::filesystem::path candidate = folder / (stem + "_edited_" + std::to_string(n) + "." + extension);
    // A dangling link counts as taken: the copy would be written through it.
    std::error_code error;
    const auto status = std::filesystem::symlink_status(candidate, error);
    // A failed probe also ends the search, since later numbers would likely fail alike; the write
    // then meets the real error.
    if (error || status.type() == std::filesystem::file_type::not_found) return candidate;
  }
  return std::nullopt;
}

}  // namespace quillory
