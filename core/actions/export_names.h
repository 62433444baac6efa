#pragma once
// The names exported files receive in the folder the user chose.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace quillory {

// The folder the user chose, named in full: an empty or relative one would put the copies in
// whatever folder the program was started from.
Status<std::string> export_folder_check(const std::filesystem::path& folder);

// A stored file name as one harmless component of the destination folder: only the text after
// the last "/" or "\" counts, NUL bytes are dropped, and "", "." and ".." become "export".
std::string export_safe_name(std::string_view filename);

// The name of an edited copy. A background removal makes a PNG (extension replaced by, or
// appended as, png); otherwise a PNG or JPEG original keeps its name and any other format is
// written as JPEG, so it is named with "jpg".
std::string rendered_export_name(std::string_view filename, bool removes_background);

// dir/name when nothing is there; else the first free "stem (n).ext" (or "stem (n)"), n from 1.
// The extension is the text after the last dot, unless that dot begins the name; ".." has none.
std::filesystem::path unique_destination_path(const std::filesystem::path& dir, std::string_view name);

}  // namespace quillory
