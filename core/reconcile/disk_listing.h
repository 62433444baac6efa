#pragma once
// What lies on disk for a reconcile: every regular file below the library root (or below the
// folders of a scoped run) with its size and modification time, found without following any
// link. Folders that could not be read are named, so that their rows count as unknown for the
// run instead of gone.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/library/share_temporaries.h"

namespace quillory {

struct DiskEntry {
  std::string rel;  // relative to the library root, "/"-separated, as the catalogue stores it
  std::optional<std::uint64_t> size;
  std::optional<std::int64_t> mtime_ms;  // none before 1970
};

// A folder relative to the library root, "/"-separated, without a trailing "/"; "" is the root.
// Recursive takes everything below it, otherwise only the files directly in it.
struct ReconcileFolder {
  std::string path;
  bool recursive = true;
  bool operator==(const ReconcileFolder&) const = default;
};

struct DiskListing {
  std::vector<DiskEntry> entries;  // walk order: depth first, each folder sorted by name bytes
  std::vector<ReconcileFolder> unreadable;
};

// Whether the stored path lies in the folder: below it at any depth when recursive, directly in
// it otherwise. The folder's own path is not in it.
bool path_in_folder(std::string_view rel, const ReconcileFolder& folder);
bool path_in_any_folder(std::string_view rel, const std::vector<ReconcileFolder>& folders);

// The starting folder is walked whatever its name; below it ignored names, links and entries
// that are neither files nor folders are left out. The walk removes the temporary files that
// `sweep` takes as it passes them (the ".quillory" folder, which it never enters, has a sweep of
// its own at open).
DiskListing reconcile_list_tree(const std::filesystem::path& root, const ShareTemporarySweep& sweep);
// Folder after folder. A folder that is missing, or is a link, lists nothing; one that cannot be
// read is named unreadable.
DiskListing reconcile_list_folders(const std::filesystem::path& root, const std::vector<ReconcileFolder>& folders,
                                   const ShareTemporarySweep& sweep);

}  // namespace quillory
