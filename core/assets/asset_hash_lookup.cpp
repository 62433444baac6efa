#include "core/assets/asset_hash_lookup.h"

#include "core/library/library.h"
#include "core/library/library_sql.h"
#include "core/oplog/store.h"

namespace quillory {

Result<std::optional<ContentHash>, LibraryError> asset_content_hash(const Library& library, const Uuid& asset_id) {
  auto connection = library.pool.acquire();
  if (!connection) return make_unexpected(LibraryError(connection.error()));
  return store_asset_hash_by_id(**connection, asset_id);
}

Result<std::optional<Uuid>, LibraryError> asset_id_for_hash(const Library& library, const ContentHash& hash) {
  auto connection = library.pool.acquire();
  if (!connection) return make_unexpected(LibraryError(connection.error()));
  return store_asset_id_by_hash(**connection, hash);
}

}  // namespace quillory
