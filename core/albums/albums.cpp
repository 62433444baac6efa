/*
 * Turns catalogue rows into Album values and those into JSON, answers the membership reads that
 * album commands depend on, and parses ids sent as text. The decoder expects a statement already
 * stepped onto a row with the column names of kAlbumBaseQuery. The membership reads share one
 * helper that runs a SELECT EXISTS on the caller's connection, and they open no transaction
 * themselves. Database failures travel as LibraryError, bad id text as a plain message.
 */
#include "core/albums/albums.h"

#include <span>
#include <string>

#include "core/assets/assets.h"
#include "core/assets/column_read.h"
#include "core/base/json_io.h"
#include "core/library/library_sql.h"
#include "core/oplog/store.h"

namespace quillory {

Json album_to_json(const Album& album) {
  return json_object({
      {"id", album.id.to_string()},
      {"name", album.name},
      {"kind", album.kind == AlbumKind::Smart ? "smart" : "manual"},
      {"cover_asset_id", album.cover_asset_id ? Json(album.cover_asset_id->to_string()) : Json(nullptr)},
      {"sort_order", album.sort_order},
      {"created_at_unix_ms", album.created_at_unix_ms},
      {"rule_json", json_or_null(album.rule_json)},
      {"asset_count", album.asset_count},
  });
}

Result<Album, LibraryError> album_row_decode(const db::Statement& statement) {
  ColumnReads read(statement);
  const std::string id = read.get("id", read_text);
  // Checked before parsing, so a failed read of the id is reported as itself and not as a
  // malformed UUID.
  if (read.failure()) return make_unexpected(*read.failure());
  const std::optional<Uuid> parsed = Uuid::parse(id);
  if (!parsed) return make_unexpected(invalid_data("albums.id is not a UUID"));
  Album album;
  album.id = *parsed;
  album.name = read.get("name", read_optional_text).value_or("");
  // A NULL kind arrives as an empty optional, which equals no string, so it falls to Manual.
  album.kind = read.get("kind", read_optional_text) == "smart" ? AlbumKind::Smart : AlbumKind::Manual;
  album.rule_json = read.get("rule_json", read_optional_text);
  album.sort_order = read.get("sort_order", read_optional_int).value_or(0);
  album.created_at_unix_ms = read.get("created_at", read_optional_int).value_or(0);
  if (auto cover = read.get("cover_asset_id", read_optional_text)) album.cover_asset_id = Uuid::parse(*cover);
  // One check covers all the reads since the id; the half-filled album is dropped if one of them
  // failed.
  if (read.failure()) return make_unexpected(*read.failure());
  // A count that is absent or cannot be read is no failure.
  if (auto index = column_index(statement, "asset_count")) {
    // Read directly and not through the collector above, so a failure here cannot fail the row and
    // the count keeps its default of 0.
    if (auto count = read_optional_int(statement, *index)) album.asset_count = count->value_or(0);
  }
  return album;
}

namespace {

Result<bool, LibraryError> exists(db::Connection& connection, std::string_view sql,
                                  std::initializer_list<library_sql::SqlParam> params) {
  auto query = library_sql::prepare_bound(connection, sql, params);
  if (!query) return make_unexpected(query.error());
  auto row = library_sql::step(*query);
  if (!row) return make_unexpected(row.error());
  // SELECT EXISTS yields one row holding 0 or 1, so the answer is in the column and not in whether
  // a row came.
  return *row && query->column_int64(0) != 0;
}

}  // namespace

Result<bool, LibraryError> album_exists(db::Connection& connection, const Uuid& album_id) {
  const std::string id = album_id.to_string();
  return exists(connection, "SELECT EXISTS(SELECT 1 FROM albums WHERE id = ?1 AND deleted = 0)", {std::string_view(id)});
}

Result<std::optional<ContentHash>, LibraryError> album_member_present(db::Connection& connection,
                                                                      const Uuid& album_id, const Uuid& asset_id) {
  // Members are stored by content hash, so the asset id has to be turned into its hash before the
  // membership can be looked up.
  auto hash = store_asset_hash_by_id(connection, asset_id);
  // Passes on both outcomes unchanged: a failed read, and an empty optional for an unknown asset.
  if (!hash || !*hash) return hash;
  const std::string id = album_id.to_string();
  auto present = exists(connection,
                        "SELECT EXISTS(SELECT 1 FROM album_members WHERE album_id = ?1 AND asset_hash = ?2 "
                        "AND present = 1)",
                        {std::string_view(id), std::span<const std::uint8_t>((*hash)->bytes())});
  if (!present) return make_unexpected(present.error());
  if (!*present) return std::optional<ContentHash>{};
  return hash;
}

Result<Uuid, std::string> uuid_text_parse(std::string_view text) {
  if (std::optional<Uuid> id = Uuid::parse(text)) return *id;
  // The refused text is quoted as a JSON string, so quotes and control characters in it appear
  // escaped in the message.
  return make_unexpected(
      "invalid uuid: expected 32 hex digits, the hyphenated 8-4-4-4-12 form, that form in braces or with a "
      "urn:uuid: prefix, found " +
      json_write_compact(Json(std::string(text))));
}

// All or nothing: one bad text discards the ids already parsed. Duplicates are kept, and an empty
// list gives an empty result.
Result<std::vector<Uuid>, std::string> uuid_list_parse(std::span<const std::string> texts) {
  std::vector<Uuid> ids;
  ids.reserve(texts.size());
  for (const std::string& text : texts) {
    auto id = uuid_text_parse(text);
    if (!id) return make_unexpected(std::move(id.error()));
    ids.push_back(*id);
  }
  return ids;
}

}  // namespace quillory
