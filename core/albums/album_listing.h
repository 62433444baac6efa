#pragma once
// The read side of albums: the list of live albums, one album's member count and cover, and
// the pages of its assets in member order, continued by a keyset cursor over the members'
// position keys and content hashes. Reads only, on the pool, without a transaction.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/albums/albums.h"
#include "core/base/content_hash.h"
#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/library/library_error.h"
#include "core/assets/asset_pages.h"
#include "core/assets/asset_row.h"
#include "core/assets/thumb_records.h"

namespace quillory {

struct Library;

// Live albums by sort order, creation time, id; the cover is only the pinned one. One row that
// does not decode fails the list.
Result<std::vector<Album>, LibraryError> albums_list(const Library& library);

struct AlbumMeta {
  Uuid id;
  std::int64_t asset_count = 0;         // present members with an asset here, trashed ones included
  std::optional<Uuid> cover_asset_id;   // the pinned cover, else the first present member
};
// Any id gets an answer: one that names no album has no members and no cover.
Result<AlbumMeta, LibraryError> album_meta(const Library& library, const Uuid& album_id);
Json album_meta_json(const AlbumMeta& meta);

// Where a page ends: the last member's position key and its hash in lower-case hex. It travels
// as the text of a JSON string literal holding "<position>|<hash hex>".
struct AlbumPageCursor {
  std::string position;
  std::string hash_hex;
};
// The JSON reader's description of a text that is not one JSON string literal; an Io error
// text "malformed album page cursor" when the decoded text has no "|".
Result<AlbumPageCursor, std::string> album_page_cursor_parse(std::string_view text);

// The album's present members whose asset is here and not in the trash, after the cursor; its
// JSON is that of any assets page.
Result<AssetsPage, LibraryError> album_assets_page(const Library& library, const Uuid& album_id,
                                                   const std::optional<AlbumPageCursor>& after, std::uint32_t limit);

}  // namespace quillory
