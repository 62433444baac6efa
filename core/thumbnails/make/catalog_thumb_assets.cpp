#include "core/thumbnails/make/catalog_thumb_assets.h"

#include "core/library/library_error.h"
#include "core/library/library_paths.h"

namespace quillory {

Result<std::optional<Uuid>, std::string> CatalogThumbAssets::asset_for_hash(const ContentHash& hash) const {
  Result<db::PooledConnection, db::DbError> connection = pool_.acquire();
  if (!connection) return make_unexpected(database_text(connection.error()));
  Result<db::Statement, db::DbError> statement = (*connection)->prepare("SELECT id FROM assets WHERE original_hash = ?1");
  if (!statement) return make_unexpected(database_text(statement.error()));
  if (auto bound = statement->bind_blob(1, std::span<const std::uint8_t>(hash.bytes())); !bound) {
    return make_unexpected(database_text(bound.error()));
  }
  Result<bool, db::DbError> row = statement->step();
  if (!row) return make_unexpected(database_text(row.error()));
  if (!*row) return std::optional<Uuid>();
  std::optional<Uuid> id = Uuid::parse(statement->column_text(0));
  if (!id) return make_unexpected(LibraryError::database("an asset id is not a UUID").message());
  return id;
}

Result<ThumbDecodeSource, std::string> CatalogThumbAssets::decode_source(const Uuid& asset) const {
  Result<db::PooledConnection, db::DbError> connection = pool_.acquire();
  if (!connection) return make_unexpected(database_text(connection.error()));
  Result<db::Statement, db::DbError> statement =
      (*connection)->prepare("SELECT kind, original_path, orientation FROM assets WHERE id = ?1");
  if (!statement) return make_unexpected(database_text(statement.error()));
  if (auto bound = statement->bind_text(1, asset.to_string()); !bound) {
    return make_unexpected(database_text(bound.error()));
  }
  Result<bool, db::DbError> row = statement->step();
  if (!row) return make_unexpected(database_text(row.error()));
  if (!*row) return make_unexpected("asset " + asset.to_string() + " not found");
  if (statement->column_text(0) == "video") return make_unexpected(std::string("cannot decode a video as an image"));
  // The path comes from a catalogue that other computers feed: only a plain path under the root.
  Result<std::filesystem::path, LibraryError> path = library_path_resolve_checked(root_, statement->column_text(1));
  if (!path) return make_unexpected(path.error().message());
  const std::int64_t orientation = statement->column_optional_int64(2).value_or(1);
  return ThumbDecodeSource{*path, orientation >= 1 && orientation <= 8 ? static_cast<std::uint32_t>(orientation) : 1u};
}

}  // namespace quillory
