#include "core/oplog/album_apply.h"

#include <span>

#include "core/library/library_sql.h"

namespace quillory {
namespace {

using library_sql::SqlParam;

SqlParam hash_param(const ContentHash& hash) { return std::span<const std::uint8_t>(hash.bytes()); }

// Text or NULL for the fields that allow none.
SqlParam optional_text(const OpValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return std::string_view(*text);
  return std::monostate{};
}

}  // namespace

Status<LibraryError> album_row_ensure(db::Connection& connection, std::string_view album_id) {
  return library_sql::run(connection,
                        "INSERT OR IGNORE INTO albums (id, kind, sort_order, created_at) VALUES (?1, 'manual', 0, 0)",
                        {album_id});
}

Status<LibraryError> album_apply_field(db::Connection& connection, std::string_view album_id, OpField field,
                                       const OpValue& value) {
  switch (field) {
    case OpField::AlbumName:
      return library_sql::run(connection, "UPDATE albums SET name = ?2 WHERE id = ?1", {album_id, optional_text(value)});
    case OpField::AlbumCover: {
      const auto* hash = std::get_if<ContentHash>(&value);
      return library_sql::run(connection, "UPDATE albums SET cover_asset_hash = ?2 WHERE id = ?1",
                            {album_id, hash ? hash_param(*hash) : SqlParam{}});
    }
    case OpField::AlbumDeleted: {
      const auto* deleted = std::get_if<bool>(&value);
      return library_sql::run(connection, "UPDATE albums SET deleted = ?2 WHERE id = ?1",
                            {album_id, std::int64_t{deleted && *deleted ? 1 : 0}});
    }
    case OpField::AlbumRules:
      return library_sql::run(connection,
                            "UPDATE albums SET rule_json = ?2, "
                            "kind = CASE WHEN ?2 IS NULL THEN 'manual' ELSE 'smart' END WHERE id = ?1",
                            {album_id, optional_text(value)});
    case OpField::AlbumSortOrder:
    case OpField::AlbumCreatedAt: {
      const auto* number = std::get_if<std::int64_t>(&value);
      const std::string_view sql = field == OpField::AlbumSortOrder
                                       ? "UPDATE albums SET sort_order = ?2 WHERE id = ?1"
                                       : "UPDATE albums SET created_at = ?2 WHERE id = ?1";
      return library_sql::run(connection, sql, {album_id, number ? SqlParam{*number} : SqlParam{}});
    }
    default:
      return {};
  }
}

Status<LibraryError> album_clear_members_on_delete(db::Connection& connection, std::string_view album_id,
                                                   std::string_view clock_key) {
  if (auto raised = library_sql::run(connection,
                                   "UPDATE albums SET members_cleared_hlc = MAX(members_cleared_hlc, ?2) WHERE id = ?1",
                                   {album_id, clock_key});
      !raised) {
    return raised;
  }
  return library_sql::run(connection, "UPDATE album_members SET present = 0 WHERE album_id = ?1 AND present_hlc < ?2",
                        {album_id, clock_key});
}

Status<LibraryError> album_member_set_present(db::Connection& connection, std::string_view album_id,
                                              const ContentHash& hash, bool present, std::string_view clock_key) {
  // The clearing clock is compared inside the statement: an album without a row has cleared
  // nothing, and an equal key does not count as newer.
  return library_sql::run(connection,
                        "INSERT INTO album_members (album_id, asset_hash, present, present_hlc) "
                        "VALUES (?1, ?2, ?3 AND NOT EXISTS (SELECT 1 FROM albums "
                        "WHERE id = ?1 AND members_cleared_hlc >= ?4), ?4) "
                        "ON CONFLICT (album_id, asset_hash) DO UPDATE SET present = excluded.present, "
                        "present_hlc = excluded.present_hlc",
                        {album_id, hash_param(hash), std::int64_t{present ? 1 : 0}, clock_key});
}

Status<LibraryError> album_member_set_position(db::Connection& connection, std::string_view album_id,
                                               const ContentHash& hash, std::string_view position) {
  return library_sql::run(connection,
                        "INSERT INTO album_members (album_id, asset_hash, position) VALUES (?1, ?2, ?3) "
                        "ON CONFLICT (album_id, asset_hash) DO UPDATE SET position = excluded.position",
                        {album_id, hash_param(hash), position});
}

}  // namespace quillory
