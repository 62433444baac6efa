#include "core/sync/exchange/library_site.h"

#include <memory>

#include "core/library/library_paths.h"
#include "core/library/library_settings.h"

namespace quillory {

SyncSite library_sync_site(Library& library) {
  return {.root = library.root,
          .device = library.identity.id,
          .pool = library.pool,
          .catalogue_path = catalog_db_path(library),
          .clock = *library.clock,
          .share = std::make_shared<LocalShareFs>(sync_dir(library.root)),
          .remote_changes = &library.counters.remote_ops_applied,
          .reload_settings = [&library] { return library_settings_reload(library); }};
}

}  // namespace quillory
