/*
 * Answers whether an album is live and whether an asset is a present member, both through one
 * EXISTS helper. Running on the caller's connection, the reads belong to the transaction that
 * journals the change.
 */
#include "core/albums/album_queries.h"

#include <span>
#include <string>

#include "core/library/library_sql.h"
#include "core/oplog/store.h"

namespace quillory {
namespace {

// False when the query gives no row or 0; a failed prepare or step stays an error and is not taken
// for a no.
Result<bool, LibraryError> exists(db::Connection& connection, std::string_view sql,
                                  std::initializer_list<library_sql::SqlParam> params) {
  auto query = library_sql::prepare_bound(connection, sql, params);
  if (!query) return make_unexpected(query.error());
  auto row = library_sql::step(*query);
  if (!row) return make_unexpected(row.error());
  return *row && query->column_int64(0) != 0;
}

}  // namespace

Result<bool, LibraryError> album_exists(db::Connection& connection, const Uuid& album_id) {
  // Kept in a named local because the bound parameter is only a view of this text.
  const std::string id = album_id.to_string();
  return exists(connection, "SELECT EXISTS(SELECT 1 FROM albums WHERE id = ?1 AND deleted = 0)", {std::string_view(id)});
}

Result<std::optional<ContentHash>, LibraryError> album_member_present(db::Connection& connection,
                                                                      const Uuid& album_id, const Uuid& asset_id) {
  auto hash = store_asset_hash_by_id(connection, asset_id);
  // Membership is stored by hash, so an asset without one cannot be a member. A failed lookup
  // leaves here too.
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

}  // namespace quillory
