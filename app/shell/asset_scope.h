#pragma once
// Which files of the disk the pages may read through "/asset/...": the files below a set of
// folders, each with everything beneath it. The scope only grows while the program runs, and
// a folder may enter it before it exists (a library's proxy folder is made later).
//
// A request is judged on the real path of the file it names: a name with a ".." piece or a NUL
// is refused outright, and a file reached through a symbolic link counts where the link leads.
// A folder allowed below a trusted base (a library's own folders below its root) counts only
// while no link lies between the base and it: others can replace such a folder with a link to
// anywhere, which must not bring that place into the scope.
#include <filesystem>
#include <mutex>
#include <optional>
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
  // `folder` lies below `base`; `base` itself is resolved however its path leads.
  void allow_directory_below(const std::filesystem::path& base, const std::filesystem::path& folder);

  // The real path of the regular file that `path` (already percent-decoded) names.
  Result<std::filesystem::path, AssetRefusal> resolve(std::string_view path) const;

 private:
  struct Allowed {
    std::filesystem::path base;    // absolute and normalised
    std::filesystem::path folder;  // relative to base; empty for base itself
    bool operator==(const Allowed&) const = default;
  };
  void allow(Allowed allowed);
  static std::optional<std::filesystem::path> real_folder(const Allowed& allowed);

  mutable std::mutex mutex_;
  std::vector<Allowed> folders_;  // guarded by mutex_
};

// The scope the program's server serves from; widened when a library is opened or created.
AssetScope& asset_scope();

}  // namespace quillory::shell
