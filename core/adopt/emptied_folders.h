#pragma once
// After a reorganising adoption: the folders whose files were all moved away are removed, and
// so is each parent that held nothing else, up to the adopted folder, which stays. A folder that
// was empty before, or still holds anything (a hidden file, a link, a file that did not move),
// stays as it is.
#include <filesystem>
#include <set>

namespace quillory {

// Blocking; errors are ignored (the folder then stays).
void remove_emptied_folders(const std::filesystem::path& adopted, const std::set<std::filesystem::path>& moved_from);

}  // namespace quillory
