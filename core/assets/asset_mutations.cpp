#include "core/assets/asset_mutations.h"

#include <algorithm>
#include <vector>

#include "core/library/library.h"
#include "core/oplog/journal.h"

namespace quillory {
namespace {

std::int64_t library_now(const Library& library) { return std::max<std::int64_t>(library.clock->now(), 0); }

Status<LibraryError> record_change(const Library& library, OpField field, OpValue value,
                                   std::vector<Uuid> asset_ids) {
  AssetFieldChange change{field, std::move(value), std::move(asset_ids), library_now(library)};
  return journal_record_asset_change(library.pool, journal_clock(library), change);
}

}  // namespace

Status<LibraryError> asset_set_favorite(const Library& library, const Uuid& asset_id, bool favorite) {
  return record_change(library, OpField::Favorite, favorite, {asset_id});
}

Status<LibraryError> assets_soft_delete(const Library& library, std::span<const Uuid> asset_ids) {
  return assets_set_deleted_at(library, asset_ids, library_now(library));
}

Status<LibraryError> assets_restore(const Library& library, std::span<const Uuid> asset_ids) {
  return assets_set_deleted_at(library, asset_ids, std::nullopt);
}

Status<LibraryError> assets_set_deleted_at(const Library& library, std::span<const Uuid> asset_ids,
                                           std::optional<std::int64_t> deleted_at_ms) {
  OpValue value = std::monostate{};
  if (deleted_at_ms) value = *deleted_at_ms;
  return record_change(library, OpField::DeletedAt, std::move(value),
                       std::vector<Uuid>(asset_ids.begin(), asset_ids.end()));
}

}  // namespace quillory
