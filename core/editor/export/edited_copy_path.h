#pragma once
// Names of edited copies beside their original, and the choice of PNG output by extension.
#include <filesystem>
#include <optional>

namespace quillory {

// The first of stem_edited_1.ext, stem_edited_2.ext, ... up to 100000 that does not exist beside
// the original; ext is png for a PNG original, else jpg. None for a path without a file name or
// when every candidate exists.
std::optional<std::filesystem::path> edited_copy_path(const std::filesystem::path& original);

// True when the file name has an extension (after a dot that is not its first character) that is
// "png" in any letter case.
bool path_has_png_extension(const std::filesystem::path& path);

}  // namespace quillory
