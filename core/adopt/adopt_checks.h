#pragma once
// What a folder must be before it can become a library: a real, readable folder of its own,
// neither holding a library already (at its top or anywhere below) nor lying inside one. A
// refused folder is left exactly as it was.
#include <filesystem>
#include <string>

#include "core/base/result.h"

namespace quillory {

// Blocking: looks at the folder's ancestors and walks its sub-folders. The error is a sentence
// beginning "cannot adopt " and the path.
Status<std::string> adopt_folder_check(const std::filesystem::path& folder);

}  // namespace quillory
