#include "core/actions/asset_source.h"

#include "core/library/library.h"
#include "core/library/library_paths.h"
#include "core/library/library_sql.h"

namespace quillory {

Result<std::optional<AssetSource>, LibraryError> asset_source_load(const Library& library, const Uuid& id) {
  Result<db::PooledConnection, LibraryError> connection = library_sql::check(library.pool.acquire());
  if (!connection) return make_unexpected(std::move(connection.error()));
  const std::string id_text = id.to_string();
  Result<db::Statement, LibraryError> statement = library_sql::prepare_bound(
      **connection,
      "SELECT a.kind, a.original_path, a.filename, a.orientation, a.original_hash, e.stack_json "
      "FROM assets a LEFT JOIN edits e ON e.asset_id = a.id WHERE a.id = ?1",
      {std::string_view(id_text)});
  if (!statement) return make_unexpected(std::move(statement.error()));
  Result<bool, LibraryError> row = library_sql::step(*statement);
  if (!row) return make_unexpected(std::move(row.error()));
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

std::string asset_not_found_text(const Uuid& id) { return LibraryError::asset_not_found(id).message(); }

}  // namespace quillory
