#pragma once
// The sync scans: a reconcile of the whole library or of some of its folders as the one library
// job, followed by a pull of other computers' operations.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/invoked_call.h"
#include "app/state/library_state.h"
#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/import/path_probes.h"

namespace quillory {

struct SyncScanArgs {
  LibraryState* state = nullptr;
  std::uint64_t generation = 0;  // of the library the caller started for
  std::int32_t importer_offset_minutes = 0;
  std::shared_ptr<shell::Channel> on_event;
};

// Waits in 500 ms steps for the library job flag; does nothing once another library has been
// installed since the caller started. Scopes none: the whole library. The reconcile's error text.
asio::awaitable<Status<std::string>> folder_sync_job(SyncScanArgs args, std::optional<std::vector<ChangedPath>> scopes);

}  // namespace quillory
