#pragma once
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
#include "core/import/path_probes.h"

namespace quillory {

// Reconciles the scopes (none: the whole library); an error text ends the watch.
using ScopesReconcile =
    std::function<asio::awaitable<Status<std::string>>(std::optional<std::vector<ChangedPath>> scopes)>;

// Runs until the watcher's queue closes or `still_current` turns false at a batch (both end it
// normally); the watcher's error text when the root cannot be watched, or the reconcile's.
asio::awaitable<Status<std::string>> local_watch_run(std::filesystem::path root, std::function<bool()> still_current,
                                                     ScopesReconcile reconcile);

}  // namespace quillory
