/*
 * Decodes one album row into an Album, reading columns by name; a bad id fails the row, while
 * other fields fall back to defaults when NULL.
 */
#include "core/albums/album_row.h"

#include "core/assets/column_read.h"
#include "core/assets/query_error.h"

namespace quillory {

Result<Album, LibraryError> album_row_decode(const db::Statement& statement) {
  ColumnReads read(statement);
  const std::string id = read.get("id", read_text);
  // Checked before parsing, so that an unreadable id is not reported as a malformed UUID.
  if (read.failure()) return make_unexpected(*read.failure());
  const std::optional<Uuid> parsed = Uuid::parse(id);
  if (!parsed) return make_unexpected(invalid_data("albums.id is not a UUID"));
  Album album;
  album.id = *parsed;
  album.name = read.get("name", read_optional_text).value_or("");
  // NULL or an unknown kind counts as manual.
  album.kind = read.get("kind", read_optional_text) == "smart" ? AlbumKind::Smart : AlbumKind::Manual;
  album.rule_json = read.get("rule_json", read_optional_text);
  album.sort_order = read.get("sort_order", read_optional_int).value_or(0);
  album.created_at_unix_ms = read.get("created_at", read_optional_int).value_or(0);
  // A cover id that does not parse leaves the album without a cover.
  if (auto cover = read.get("cover_asset_id", read_optional_text)) album.cover_asset_id = Uuid::parse(*cover);
  if (read.failure()) return make_unexpected(*read.failure());
  // A count that is absent or cannot be read is no failure.
  if (auto index = column_index(statement, "asset_count")) {
    // Read outside ColumnReads, so a failure here is dropped and the count stays 0.
    if (auto count = read_optional_int(statement, *index)) album.asset_count = count->value_or(0);
  }
  return album;
}

}  // namespace quillory
