#pragma once
// Which files of the disk the pages may read through "/asset/...": the files below a set of
// folders, each with everything beneath it. The scope only grows while the program runs, and
// a folder may enter it before it exists (a library's proxy folder is made later).
//
// A request is judged on the real path of the file it names: a name with a ".." piece or a NUL
// is refused outright, and a file reached through a symbolic link counts where the link leads.
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace quillory::shell {

enum class AssetRefusal {
  Malformed,     // not an absolute path, or holds ".." or a NUL
  OutsideScope,  // resolves to a file outside every allowed folder
  NotFound,      // nothing readable there, or not a regular file
};

class AssetScope {
 public:
  // Recursive; an already allowed folder is not added twice.
  void allow_directory(const std::filesystem::path& folder);

  // The real path of the regular file that `path` (already percent-decoded) names.
  Result<std::filesystem::path, AssetRefusal> resolve(std::string_view path) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::filesystem::path> folders_;  // guarded by mutex_, absolute and normalised
};

// The scope the program's server serves from; widened when a library is opened or created.
AssetScope& asset_scope();

}  // namespace quillory::shell
