#include "core/actions/asset_source.h"

#include "core/library/library.h"
#include "core/library/library_paths.h"

namespace quillory {

namespace {

LibraryError database(const db::DbError& error) { return LibraryError::database(error.text()); }

}  // namespace

Result<std::optional<AssetSource>, LibraryError> asset_source_load(const Library& library, const Uuid& id) {
  Result<db::PooledConnection, db::DbError> connection = library.pool.acquire();
  if (!connection) return make_unexpected(database(connection.error()));
  Result<db::Statement, db::DbError> statement = (*connection)->prepare(
      "SELECT a.kind, a.original_path, a.filename, a.orientation, a.original_hash, e.stack_json "
      "FROM assets a LEFT JOIN edits e ON e.asset_id = a.id WHERE a.id = ?1");
  if (!statement) return make_unexpected(database(statement.error()));
  if (auto bound = statement->bind_text(1, id.to_string()); !bound) return make_unexpected(database(bound.error()));
  Result<bool, db::DbError> row = statement->step();
  if (!row) return make_unexpected(database(row.error()));
  if (!*row) return std::optional<AssetSource>();

  Result<std::filesystem::path, LibraryError> original =
      library_path_resolve_checked(library.root, statement->column_text(1));
  if (!original) return make_unexpected(original.error());
  AssetSource source;
  source.id = id;
  source.kind = asset_kind_parse(statement->column_text(0));
  source.original = std::move(*original);
  source.filename = statement->column_text(2);
  const std::optional<std::int64_t> orientation = statement->column_optional_int64(3);
  if (orientation && *orientation >= 0 && *orientation <= 0xFFFF'FFFF) {
    source.orientation = static_cast<std::uint32_t>(*orientation);
  }
  source.hash = ContentHash::from_bytes(statement->column_blob(4));
  source.edit_stack_json = statement->column_optional_text(5);
  return std::optional<AssetSource>(std::move(source));
}

std::string asset_not_found_text(const Uuid& id) { return "asset " + id.to_string() + " not found"; }

}  // namespace quillory
