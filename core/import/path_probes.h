#pragma once
// Small questions the folder watch asks of paths it was told about.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quillory {

enum class DirProbe { Folder, NotFolder, Unreadable };
// Links not followed: a link to a folder is NotFolder.
DirProbe path_dir_probe(const std::filesystem::path& path);

enum class ChangedScope { Files, Tree };  // a folder's own files, or its whole tree
using ChangedPath = std::pair<std::string, ChangedScope>;  // "/"-separated folder, "" the root

inline constexpr std::size_t kMaxChangedRoots = 64;

// The entries no tree entry covers, in set order; none when more than 64 remain (the caller
// then looks at the whole library).
std::optional<std::vector<ChangedPath>> changed_paths_roots(const std::set<ChangedPath>& changed);

}  // namespace quillory
