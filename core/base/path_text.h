#pragma once
// Paths as text for messages and JSON: Linux paths are bytes, so bytes that are not valid UTF-8
// are shown as U+FFFD.
#include <filesystem>
#include <string>
#include <string_view>

namespace quillory {

std::string utf8_lossy(std::string_view bytes);
bool utf8_valid(std::string_view bytes);
inline std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

// Whether `file` is `folder` or below it, piece by piece (so "/photos" does not hold
// "/photos-private"); both are taken as they are, links and all.
bool path_is_within(const std::filesystem::path& file, const std::filesystem::path& folder);

}  // namespace quillory
