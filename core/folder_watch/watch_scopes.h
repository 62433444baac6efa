#pragma once
// The folders a drain of watch batches touched, as the local watch reconciles them: a changed
// folder as its whole tree, a changed file as its folder's own files, and a path that can no
// longer be looked at as both.
#include <filesystem>
#include <optional>
#include <vector>

#include "core/folder_watch/watch_batch.h"
#include "core/import/path_probes.h"

namespace quillory {

// None for the whole library (a rescan, or more than 64 folders left after the reduction);
// empty when nothing under the root that the watch looks at changed. Probes the paths: run it
// where blocking is allowed.
std::optional<std::vector<ChangedPath>> watch_scopes(const std::filesystem::path& root,
                                                     const std::vector<WatchBatch>& batches);

}  // namespace quillory
