#pragma once
// The folder watch module follows a library folder on a local disk and hands the folders that
// changed to the reconcile. It uses library and import.
//
// The folder watch of a library on a local disk: every drain of watch batches is narrowed to the
// folders it touched, and those are handed to the reconcile, or the whole library after a
// rescan batch or when too many folders changed.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/folder_watch/root_watcher.h"
#include "core/import/path_probes.h"

namespace quillory {

// Reconciles the scopes (none: the whole library); an error text ends the watch.
using ScopesReconcile =
    std::function<asio::awaitable<Status<std::string>>(std::optional<std::vector<ChangedPath>> scopes)>;

// Runs until the watcher's queue closes or `still_current` turns false at a batch (both end it
// normally); the watcher's error text when the root cannot be watched, or the reconcile's.
asio::awaitable<Status<std::string>> local_watch_run(std::filesystem::path root, std::function<bool()> still_current,
                                                     ScopesReconcile reconcile);

// The folders a drain of watch batches touched, as the local watch reconciles them: a changed
// folder as its whole tree, a changed file as its folder's own files, and a path that can no
// longer be looked at as both.
// None for the whole library (a rescan, or more than 64 folders left after the reduction);
// empty when nothing under the root that the watch looks at changed. Probes the paths: run it
// where blocking is allowed.
std::optional<std::vector<ChangedPath>> watch_scopes(const std::filesystem::path& root,
                                                     const std::vector<WatchBatch>& batches);

}  // namespace quillory
