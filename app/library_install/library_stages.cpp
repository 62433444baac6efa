#include "app/library_install/library_stages.h"

#include <utility>

#include "core/library/catalog.h"

namespace quillory {

Result<ConnectedCatalogue, LibraryError> catalogue_stage_connect(const DeviceContext& context, const Uuid& library) {
  auto lock = catalog_lock_take(library_catalog_dir(context.local_data_dir, library));
  if (!lock) return make_unexpected(lock.error());
  auto pool = catalog_connect(context, library);
  if (!pool) return make_unexpected(pool.error());
  return ConnectedCatalogue{std::move(*lock), std::move(*pool)};
}

Result<LibraryParts, LibraryError> catalogue_stage_claim(ConnectedCatalogue connected, const std::filesystem::path& root,
                                                         const DeviceContext& context, const Manifest& manifest,
                                                         RootAccess access) {
  auto claim = root_claim(std::move(connected.pool), root, context, manifest, access);
  if (!claim) return make_unexpected(claim.error());
  CatalogLockHold lock = std::move(connected.lock);
  if (claim->manifest.library_uuid != manifest.library_uuid) {
    auto own = catalog_lock_take(library_catalog_dir(context.local_data_dir, claim->manifest.library_uuid));
    if (!own) return make_unexpected(own.error());
    lock = std::move(*own);
  }
  return LibraryParts{root, false, false, std::move(claim->pool), claim->manifest, claim->identity, std::move(lock)};
}

}  // namespace quillory
