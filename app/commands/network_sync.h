#pragma once
// The folder watch of a library on a network share: once a second it follows the share's
// link, settles the paths other computers named (at most every 5 s), reconciles the whole share
// every 10 minutes and at once when the share comes back, and reacts to local changes with a
// whole-library reconcile; each pass is followed by a pull.
#include "app/commands/sync_scan.h"

namespace quillory {

// Runs until another library is installed; never fails (each failure is logged).
asio::awaitable<void> network_sync_run(SyncScanArgs args, std::shared_ptr<Library> library);

}  // namespace quillory
