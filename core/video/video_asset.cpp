#include "core/video/video_asset.h"

#include "core/library/library_error.h"
#include "core/library/library_paths.h"

namespace quillory {

Result<std::optional<VideoAssetRow>, std::string> video_asset_row(const db::Pool& pool,
                                                                   const std::filesystem::path& root,
                                                                   const Uuid& asset) {
  Result<db::PooledConnection, db::DbError> connection = pool.acquire();
  if (!connection) return make_unexpected(database_text(connection.error()));
  Result<db::Statement, db::DbError> statement =
      (*connection)->prepare("SELECT original_path, original_hash FROM assets WHERE id = ?1");
  if (!statement) return make_unexpected(database_text(statement.error()));
  if (auto bound = statement->bind_text(1, asset.to_string()); !bound) {
    return make_unexpected(database_text(bound.error()));
  }
  Result<bool, db::DbError> row = statement->step();
  if (!row) return make_unexpected(database_text(row.error()));
  if (!*row) return std::optional<VideoAssetRow>();
  // Rows arrive from other computers too: only a plain relative path under the root is opened.
  Result<std::filesystem::path, LibraryError> original = library_path_resolve_checked(root, statement->column_text(0));
  if (!original) return make_unexpected(original.error().message());
  return std::optional<VideoAssetRow>(VideoAssetRow{*original, ContentHash::from_bytes(statement->column_blob(1))});
}

}  // namespace quillory
