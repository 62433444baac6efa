/*
 * Puts the assets of each named source group into a manual album, creating the album when no live
 * one has that name. For each group the asset ids are fetched first, then the album is looked up
 * or created, then the assets are added. Errors come back up as a status and end in the log, so
 * one group's failure does not stop the next.
 */
#include "core/albums/import_albums.h"

#include <algorithm>

#include "core/albums/album_lifecycle.h"
#include "core/albums/album_membership.h"
#include "core/albums/albums.h"
#include "core/library/library_sql.h"
#include "core/library/library.h"
#include "core/observability/log.h"

namespace quillory {
namespace {

constexpr std::string_view kLogTarget = "quillory::import";

// A live manual album of exactly that name; which one when several share it is not defined.
Result<std::optional<Album>, LibraryError> album_named(const Library& library, const std::string& name) {
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  // Smart albums are filtered out, so a smart album sharing the name is passed over and a manual
  // one is made beside it.
  auto lookup = library_sql::prepare_bound(
      **connection, std::string(kAlbumBaseQuery) + " WHERE a.name = ?1 AND a.kind = 'manual' AND a.deleted = 0 LIMIT 1",
      {std::string_view(name)});
  if (!lookup) return make_unexpected(lookup.error());
  auto row = library_sql::step(*lookup);
  if (!row) return make_unexpected(row.error());
  if (!*row) return std::optional<Album>{};
  // Decoded while the statement still stands on the row that step reached.
  auto album = album_row_decode(*lookup);
  if (!album) return make_unexpected(album.error());
  return std::optional(std::move(*album));
}

// Lookup and creation are separate steps, so the name alone decides which album is reused; from
// then on only the album's id is used.
Status<LibraryError> fill_album(const Library& library, const std::string& name, std::span<const Uuid> assets,
                                std::int64_t created_at) {
  auto found = album_named(library, name);
  if (!found) return make_unexpected(found.error());
  std::optional<Album> album = std::move(*found);
  if (!album) {
    auto created = album_create(library, name, std::nullopt, created_at);
    if (!created) return make_unexpected(created.error());
    album = std::move(*created);
  }
  auto added = album_add_assets(library, album->id, assets);
  if (!added) return make_unexpected(added.error());
  return {};
}

}  // namespace

void import_file_into_album(const Library& library, std::span<const std::optional<std::string>> group_album_names,
                            const GroupAssetIds& group_asset_ids) {
  if (group_album_names.empty()) return;
  // Read once, so all albums made by this call share one creation time; a clock before the epoch
  // counts as 0.
  const std::int64_t created_at = std::max<std::int64_t>(0, library.clock->now());
  for (std::size_t group = 0; group < group_album_names.size(); ++group) {
    const std::optional<std::string>& name = group_album_names[group];
    if (!name) continue;
    const std::vector<Uuid> assets = group_asset_ids(group);
    // Checked before the album is looked up, so a group without assets never creates an empty
    // album.
    if (assets.empty()) continue;
    if (auto filled = fill_album(library, *name, assets, created_at); !filled) {
      log_error(kLogTarget, "[import] auto-album " + *name + " sync failed: " + filled.error().message());
    }
  }
}

}  // namespace quillory
