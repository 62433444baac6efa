#include "core/adopt/emptied_folders.h"

#include <unistd.h>

#include "core/base/path_text.h"

namespace quillory {

void remove_emptied_folders(const std::filesystem::path& adopted, const std::set<std::filesystem::path>& moved_from) {
  const std::filesystem::path top = adopted.lexically_normal();
  // Deepest first, so that a parent is looked at after its children.
  for (auto it = moved_from.rbegin(); it != moved_from.rend(); ++it) {
    for (std::filesystem::path folder = it->lexically_normal(); folder != top && path_is_within(folder, top);
         folder = folder.parent_path()) {
      // rmdir removes only an empty folder and never follows a link.
      if (::rmdir(folder.c_str()) != 0) break;
    }
  }
}

}  // namespace quillory
