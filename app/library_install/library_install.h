#pragma once
// Installing a freshly opened library as the one current library of the process: file logging
// on the first installation, the library made current, the previous library's sync loop
// stopped (waiting up to 5 s for its last flush) and the new library's started. Installations
// are serialised, so that the loop left running always belongs to the library left current.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "app/library_install/library_status.h"
#include "app/shell/asset_scope.h"
#include "app/state/library_state.h"
#include "core/compute/asio.h"
#include "core/library/library_open.h"

namespace quillory {

// Starts the operation-log sync loop of an installed library; none while no sync loop exists.
using SyncLoopStarter = std::function<std::optional<OplogTask>(const LibraryHandle&)>;
// Process-wide; empty until the operation log installs its starter.
void sync_loop_starter_install(SyncLoopStarter starter);

struct LibraryInstallOptions {
  std::chrono::steady_clock::duration stop_limit = std::chrono::seconds(5);
};

// "ready" with the library's stats and root, or the LibraryError text of the stats query (the
// library is then dropped and nothing changed). Once the library is current nothing fails.
asio::awaitable<Result<LibraryStatus, std::string>> library_install(LibraryHandle library, LibraryState& state,
                                                                    LibraryInstallOptions options = {});

// For a "ready" status: the root and its .quillory thumbnails, proxies and faces folders, each
// recursively. Every other status leaves the scope as it is.
void asset_scope_allow_library(const LibraryStatus& status, shell::AssetScope& scope = shell::asset_scope());

}  // namespace quillory
