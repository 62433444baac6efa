#pragma once
// Albums: manual albums (members ordered by position keys, made and changed only through album
// operations of the op log), smart albums (a rule compiled to SQL over the assets) and the
// albums that imports make. Uses the library, the op log and the asset reads.
//
// An album as every album command and the album list answer it, and as the catalogue holds it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/content_hash.h"
#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/connection.h"
#include "core/db/statement.h"
#include "core/library/library_error.h"

namespace quillory {

enum class AlbumKind { Manual, Smart };

struct Album {
  Uuid id;
  std::string name;
  AlbumKind kind = AlbumKind::Manual;
  std::optional<Uuid> cover_asset_id;
  std::int64_t sort_order = 0;
  std::int64_t created_at_unix_ms = 0;
  std::optional<std::string> rule_json;  // smart albums: the rule as JSON text
  std::int64_t asset_count = 0;
  bool operator==(const Album&) const = default;
};

// {"id", "name", "kind", "cover_asset_id", "sort_order", "created_at_unix_ms", "rule_json",
// "asset_count"}; absent values are null, the rule stays text.
Json album_to_json(const Album& album);

// Albums as the catalogue holds them: the base query that the list and the lookup by name run,
// and the decoding of one of its rows.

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

// The two reads the membership commands base their operations on, on the caller's connection
// (inside its transaction).

// A deleted album counts as missing.
Result<bool, LibraryError> album_exists(db::Connection& connection, const Uuid& album_id);

// The asset's content hash when the asset is in this catalogue and a present member of the
// album; none otherwise (no such asset, never a member, or removed).
Result<std::optional<ContentHash>, LibraryError> album_member_present(db::Connection& connection,
                                                                      const Uuid& album_id, const Uuid& asset_id);

// Identifiers as the interface sends them to album (and other) commands: any of the usual UUID
// text forms, refused with "invalid uuid: " and what is wrong.
Result<Uuid, std::string> uuid_text_parse(std::string_view text);

// All ids in order, or the failure of the first that does not parse.
Result<std::vector<Uuid>, std::string> uuid_list_parse(std::span<const std::string> texts);

}  // namespace quillory
