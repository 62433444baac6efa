#pragma once
// One program instance per catalogue: an advisory lock (flock) on "catalog.lock" in the
// catalogue's folder, held while the library is open, so that a second instance on the same
// library is refused instead of becoming a second writer over the same outbox. Within this
// process the lock is shared: opening the same library again (a reopen after a boot retry)
// joins the lock already held.
#include <filesystem>
#include <memory>
#include <string_view>

#include "core/base/result.h"
#include "core/library/library_error.h"

namespace quillory {

class CatalogLock;

// The message of the failure when another process holds the lock, which the start-up screens
// recognise to tell the user what to do.
inline constexpr std::string_view kLibraryInUseText = "the library is already open in another instance of the program";

// The lock of a catalogue folder; released when the last holder in this process lets go.
using CatalogLockHold = std::shared_ptr<const CatalogLock>;

// Creates the folder when missing. Io naming the lock file when another process holds it
// (kLibraryInUseText) or when it cannot be
// created or locked.
Result<CatalogLockHold, LibraryError> catalog_lock_take(const std::filesystem::path& catalog_dir);

}  // namespace quillory
