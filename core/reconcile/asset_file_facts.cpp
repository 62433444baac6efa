#include "core/reconcile/asset_file_facts.h"

#include "core/library/library_sql.h"

namespace quillory {

Status<LibraryError> asset_file_facts_write(const db::Pool& pool, const std::string& id, const StoredFile& file,
                                            bool clear_missing) {
  auto connection = pool.acquire();
  if (!connection) return make_unexpected(LibraryError(connection.error()));
  library_sql::SqlParam mtime = std::monostate{};
  library_sql::SqlParam size = std::monostate{};
  if (file.regular && file.mtime_ms) mtime = *file.mtime_ms;
  if (file.regular && file.size) size = static_cast<std::int64_t>(*file.size);
  const std::string_view sql =
      clear_missing ? "UPDATE assets SET missing_since = NULL, file_mtime_ms = ?1, size_bytes = COALESCE(?2, size_bytes) "
                      "WHERE id = ?3"
                    : "UPDATE assets SET file_mtime_ms = ?1, size_bytes = COALESCE(?2, size_bytes) WHERE id = ?3";
  return library_sql::run(**connection, sql, {mtime, size, std::string_view(id)});
}

Result<bool, LibraryError> asset_mark_missing(const db::Pool& pool, const std::string& id, std::int64_t now_ms) {
  auto connection = pool.acquire();
  if (!connection) return make_unexpected(LibraryError(connection.error()));
  auto marked = library_sql::run(**connection, "UPDATE assets SET missing_since = ?1 WHERE id = ?2 AND missing_since IS NULL",
                                 {now_ms, std::string_view(id)});
  if (!marked) return make_unexpected(marked.error());
  return (*connection)->changes() > 0;
}

}  // namespace quillory
