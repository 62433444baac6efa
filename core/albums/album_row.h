#pragma once
// Albums as the catalogue holds them: the base query that the list and the lookup by name run,
// and the decoding of one of its rows.
#include <string_view>

#include "core/albums/album.h"
#include "core/base/result.h"
#include "core/db/statement.h"
#include "core/library/library_error.h"

namespace quillory {

// Every column of an album, its pinned cover as an asset id (whatever that asset's state, NULL
// when no asset has the hash) and the number of present members that have an asset here; the
// caller adds its WHERE and ORDER BY.
inline constexpr std::string_view kAlbumBaseQuery =
    "SELECT a.id, a.name, a.kind, a.rule_json, a.sort_order, a.created_at, "
    "(SELECT c.id FROM assets c WHERE c.original_hash = a.cover_asset_hash) AS cover_asset_id, "
    "(SELECT COUNT(*) FROM album_members m JOIN assets x ON x.original_hash = m.asset_hash "
    "WHERE m.album_id = a.id AND m.present = 1) AS asset_count "
    "FROM albums a";

// The current row, read by column name. An id that is not a UUID is "albums.id is not a UUID";
// a NULL name is empty, any kind but "smart" manual, a cover that is not a UUID none, a count
// that cannot be read 0; other columns missing or of the wrong storage class fail.
Result<Album, LibraryError> album_row_decode(const db::Statement& statement);

}  // namespace quillory
