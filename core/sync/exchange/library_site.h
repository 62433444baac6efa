#pragma once
// The exchange on an open library: the writer, reader, snapshot writer and bootstrap take a
// SyncSite, and this builds one from the Library that the sync runtime holds.
#include "core/library/library.h"
#include "core/sync/exchange/sync_site.h"

namespace quillory {

// The site borrows the library's pool and clock: keep a shared handle of the library for as
// long as the site is in use. It reads and publishes through the real file system, confined to
// the library's sync folder; pulls add to the library's remote-change counter and reload its
// settings cache after a setting arrives. The flush and pull locks are those of the catalogue
// file, so every handle of one catalogue in this process shares them.
SyncSite library_sync_site(Library& library);

}  // namespace quillory
