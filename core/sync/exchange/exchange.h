#pragma once
// The exchange of the op log through the shared library folder: this computer's segments
// written from its outbox, other computers' read into the catalogue, snapshots published and
// loaded, old ones pruned. Uses the library, the op log, the editor's stacks and the person graph.
//
// What the exchange needs of one open library on this computer: the library folder, this
// computer's device id, its catalogue and clock, and the share it reads and writes through.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/pool.h"
#include "core/library/device_context.h"
#include "core/library/device_context.h"
#include "core/library/library.h"
#include "core/library/library_error.h"
#include "core/sync/exchange/share_fs.h"

namespace quillory {

struct SyncSite {
  std::filesystem::path root;            // the library folder
  Uuid device;                           // this computer in the library
  const db::Pool& pool;                  // this computer's catalogue
  std::filesystem::path catalogue_path;  // its file: the key of the exchange's locks
  const Clock& clock;
  std::shared_ptr<const ShareFs> share;
  // Raised by the operations each pull carried out; may be null.
  std::atomic<std::uint64_t>* remote_changes = nullptr;
  // Told whether each pull failed, and why; may be null.
  LastFailure* pull_failure = nullptr;
  // Reloads the settings cache after a segment changed a library setting; may be empty.
  std::function<Status<LibraryError>()> reload_settings;
};

// One flush and one pull at a time per catalogue in this process, whichever handles of the
// library are open: two handles of one catalogue must not number segments or move cursors
// side by side. A flush and a pull may run at once.
std::mutex& sync_writer_lock(const std::filesystem::path& catalogue_path);
std::mutex& sync_reader_lock(const std::filesystem::path& catalogue_path);
// The local copies beside the catalogue (the snapshot being built, the one being loaded) have
// fixed names: one user at a time per catalogue.
std::mutex& sync_local_copy_lock(const std::filesystem::path& catalogue_path);

// The exchange on an open library: the writer, reader, snapshot writer and bootstrap take a
// SyncSite, and this builds one from the Library that the sync runtime holds.

// The site borrows the library's pool and clock: keep a shared handle of the library for as
// long as the site is in use. It reads and publishes through the real file system, confined to
// the library's sync folder; pulls add to the library's remote-change counter and reload its
// settings cache after a setting arrives. The flush and pull locks are those of the catalogue
// file, so every handle of one catalogue in this process shares them.
SyncSite library_sync_site(Library& library);

}  // namespace quillory
