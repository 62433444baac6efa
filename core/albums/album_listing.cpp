/*
 * Answers the album reads with SQL over albums, album_members and assets. Members are matched to
 * assets by content hash, so a member without an asset here drops out of counts and pages. A page
 * request runs in three steps: page_rows fetches the rows and remembers the place of the last one,
 * that place is formatted as a cursor, and both go to assets_page_of. album_page_cursor_parse
 * turns such a cursor back into the place after which the next page_rows call continues.
 */
#include "core/albums/album_listing.h"

#include "core/albums/albums.h"
#include "core/library/library_sql.h"
#include "core/library/library.h"
#include "core/assets/column_read.h"
#include "core/assets/assets.h"

namespace quillory {
namespace {

// The single value of a one-row statement.
Result<std::optional<std::string>, LibraryError> single_text(db::Statement& statement) {
  auto row = library_sql::step(statement);
  if (!row) return make_unexpected(row.error());
  if (!*row) return std::optional<std::string>{};
  return statement.column_optional_text(0);
}

Result<std::int64_t, LibraryError> member_count(db::Connection& connection, std::string_view album) {
  // There is no test of deleted_at, so trashed assets count here although page_rows skips them;
  // the count can be higher than the number of rows on all pages.
  auto count =
      library_sql::prepare_bound(connection,
                                 "SELECT COUNT(*) FROM album_members m JOIN assets a ON a.original_hash = m.asset_hash "
                                 "WHERE m.album_id = ?1 AND m.present = 1",
                                 {album});
  if (!count) return make_unexpected(count.error());
  auto row = library_sql::step(*count);
  if (!row) return make_unexpected(row.error());
  return *row ? count->column_int64(0) : 0;
}

Result<std::optional<Uuid>, LibraryError> meta_cover(db::Connection& connection, std::string_view album) {
  // The pinned cover is found through its hash, so a pin whose asset is not here yields NULL and
  // the first present member takes over. The pin itself is not checked for membership. If neither
  // exists, there is still one row, holding NULL.
  auto cover = library_sql::prepare_bound(
      connection,
      "SELECT COALESCE("
      "(SELECT c.id FROM albums al JOIN assets c ON c.original_hash = al.cover_asset_hash "
      "WHERE al.id = ?1), "
      "(SELECT a.id FROM album_members m JOIN assets a ON a.original_hash = m.asset_hash "
      "WHERE m.album_id = ?1 AND m.present = 1 ORDER BY m.position ASC, m.asset_hash ASC LIMIT 1))",
      {album});
  if (!cover) return make_unexpected(cover.error());
  auto text = single_text(*cover);
  if (!text) return make_unexpected(text.error());
  // An id that does not parse is answered as no cover, not as an error.
  return *text ? Uuid::parse(**text) : std::nullopt;
}

// The first page, and the pages after a cursor: the same rows in member order. The cursor's
// condition starts the index range at its position, then skips that position's earlier hashes.
constexpr std::string_view kPageColumns =
    "SELECT a.id, a.kind, a.width, a.height, a.duration_ms, a.capture_time, a.orientation, a.favorite, a.rating, "
    "m.position AS position, lower(hex(m.asset_hash)) AS hash_hex, "
    "EXISTS(SELECT 1 FROM edits ed WHERE ed.asset_id = a.id) AS has_edits, "
    "a.missing_since IS NOT NULL AS missing "
    "FROM album_members m JOIN assets a ON a.original_hash = m.asset_hash "
    "WHERE m.album_id = ?1 AND m.present = 1 AND a.deleted_at IS NULL";

// The page's rows and where the last one stands; the statement and its connection are done with
// before the thumbnails are looked up.
Status<LibraryError> page_rows(const Library& library, const std::string& album,
                               const std::optional<AlbumPageCursor>& after, std::uint32_t limit,
                               std::vector<AssetRow>& rows, AlbumPageCursor& last) {
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  // The hash breaks ties between equal positions; without it a cursor could skip or repeat rows.
  // Lower-case hex sorts as the raw bytes do, so the cursor's comparison of hex text agrees with
  // this order.
  const std::string order = " ORDER BY m.position ASC, m.asset_hash ASC";
  // After the cursor (p5, 0f) the row (p5, 0c) is skipped, while (p5, 1b) and (p6, 00) are kept.
  // The limit is parameter 4 here but parameter 2 on a first page, so a new condition means
  // renumbering the bound values too.
  auto page = after ? library_sql::prepare_bound(
                          **connection,
                          std::string(kPageColumns) +
                              " AND m.position >= ?2 AND (m.position > ?2 OR lower(hex(m.asset_hash)) > ?3)" + order +
                              " LIMIT ?4",
                          {std::string_view(album), std::string_view(after->position),
                           std::string_view(after->hash_hex), std::int64_t{limit}})
                    : library_sql::prepare_bound(**connection, std::string(kPageColumns) + order + " LIMIT ?2",
                                                 {std::string_view(album), std::int64_t{limit}});
  if (!page) return make_unexpected(page.error());
  // Columns are looked up by name once, before the first step, and their indexes are reused for
  // each row.
  auto columns = asset_row_columns(*page);
  if (!columns) return make_unexpected(columns.error());
  auto position = column_index(*page, "position");
  if (!position) return make_unexpected(position.error());
  auto hash_hex = column_index(*page, "hash_hex");
  if (!hash_hex) return make_unexpected(hash_hex.error());
  for (;;) {
    auto row = library_sql::step(*page);
    if (!row) return make_unexpected(row.error());
    if (!*row) return {};
    auto decoded = asset_row_decode(*page, *columns);
    if (!decoded) return make_unexpected(decoded.error());
    rows.push_back(*decoded);
    ColumnReads read(*page);
    // Overwritten by each row, so at the end it names the last row read; with no rows it stays as
    // the caller passed it.
    last.position = read.get(*position, read_text);
    last.hash_hex = read.get(*hash_hex, read_text);
    if (read.failure()) return make_unexpected(*read.failure());
  }
}

}  // namespace

Result<std::vector<Album>, LibraryError> albums_list(const Library& library) {
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  // The id as last sort key keeps albums with equal order and creation time in the same places
  // from call to call.
  auto rows = library_sql::prepare_bound(
      **connection,
      std::string(kAlbumBaseQuery) + " WHERE a.deleted = 0 ORDER BY a.sort_order ASC, a.created_at ASC, a.id ASC", {});
  if (!rows) return make_unexpected(rows.error());
  std::vector<Album> albums;
  for (;;) {
    auto row = library_sql::step(*rows);
    if (!row) return make_unexpected(row.error());
    if (!*row) return albums;
    auto album = album_row_decode(*rows);
    if (!album) return make_unexpected(album.error());
    albums.push_back(std::move(*album));
  }
}

Result<AlbumMeta, LibraryError> album_meta(const Library& library, const Uuid& album_id) {
  auto connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  const std::string album = album_id.to_string();
  auto count = member_count(**connection, album);
  if (!count) return make_unexpected(count.error());
  auto cover = meta_cover(**connection, album);
  if (!cover) return make_unexpected(cover.error());
  return AlbumMeta{album_id, *count, *cover};
}

Json album_meta_json(const AlbumMeta& meta) {
  Json json = Json::object();
  json["id"] = meta.id.to_string();
  json["asset_count"] = meta.asset_count;
  json["cover_asset_id"] = meta.cover_asset_id ? Json(meta.cover_asset_id->to_string()) : Json(nullptr);
  return json;
}

Result<AlbumPageCursor, std::string> album_page_cursor_parse(std::string_view text) {
  auto literal = json_parse_strict(text);
  if (!literal) return make_unexpected(std::move(literal.error()));
  // Valid JSON of another type, such as 12 or null, ends here. The place in the message is fixed
  // text, not a measured position.
  if (!literal->is_string()) {
    return make_unexpected("invalid type: " + std::string(literal->type_name()) +
                           ", expected a string at line 1 column 1");
  }
  const std::string& decoded = literal->get_ref<const std::string&>();
  // Splits at the first bar, so a position key must not contain one: a0|3f gives position a0 and
  // hash 3f. Neither half is checked further; a0| passes with an empty hash, and page_rows then
  // starts again with the first member at a0.
  const std::size_t bar = decoded.find('|');
  if (bar == std::string::npos) return make_unexpected(invalid_data("malformed album page cursor").message());
  return AlbumPageCursor{decoded.substr(0, bar), decoded.substr(bar + 1)};
}

namespace {

std::string album_page_cursor_format(const AlbumPageCursor& cursor) {
  // Must stay the inverse of album_page_cursor_parse, which expects the quoted JSON form and the
  // bar.
  return json_write_compact(Json(cursor.position + "|" + cursor.hash_hex));
}

}  // namespace

Result<AssetsPage, LibraryError> album_assets_page(const Library& library, const Uuid& album_id,
                                                   const std::optional<AlbumPageCursor>& after, std::uint32_t limit) {
  std::vector<AssetRow> rows;
  AlbumPageCursor last;
  if (auto read = page_rows(library, album_id.to_string(), after, limit, rows, last); !read) {
    return make_unexpected(read.error());
  }
  // With no rows, last still holds two empty strings, and the cursor formatted here is just a
  // quoted bar.
  return assets_page_of(library, std::move(rows), limit, album_page_cursor_format(last));
}

}  // namespace quillory
