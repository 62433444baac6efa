/*
 * Finds the catalogue row that already holds a file's content and decides whether that row stays,
 * moves to the file or comes back from the trash. Lookup and decision are separate calls, because
 * between them the caller has to learn whether the owner's old file is still there. Every move
 * goes through one write transaction that changes the asset row and its full-text file name
 * together. The report and the claimed set change only after the database work has succeeded.
 */
#include "core/reconcile/hash_match.h"

#include "core/base/uuid.h"
#include "core/library/library_sql.h"
#include "core/oplog/oplog.h"
#include "core/assets/asset_mutations.h"
#include "core/text_index/text_index.h"

namespace quillory {
namespace {

Result<Uuid, LibraryError> parse_id(const std::string& id, const std::string& new_rel) {
  if (auto parsed = Uuid::parse(id)) return *parsed;
  return make_unexpected(LibraryError::io(
      new_rel, IoError::with_message(std::errc::invalid_argument, "stored asset id is not a UUID: " + id)));
}

// "trips/rome/a.jpg" gives "a.jpg"; a path without a slash is returned whole.
std::string last_piece(const std::string& rel) {
  const std::size_t slash = rel.rfind('/');
  return slash == std::string::npos ? rel : rel.substr(slash + 1);
}

// An empty optional binds as SQL NULL, which the COALESCE in the repoint statement relies on.
library_sql::SqlParam optional_param(const std::optional<std::int64_t>& value) {
  if (value) return *value;
  return std::monostate{};
}

}  // namespace

Result<std::optional<HashOwner>, LibraryError> reconcile_find_by_hash(const db::Pool& pool, const ContentHash& hash) {
  auto connection = library_sql::check(pool.acquire());
  if (!connection) return make_unexpected(connection.error());
  auto query = library_sql::prepare_bound(
      **connection, "SELECT id, original_path, missing_since, deleted_at FROM assets WHERE original_hash = ?1",
      {std::span<const std::uint8_t>(hash.bytes())});
  if (!query) return make_unexpected(query.error());
  auto row = library_sql::step(*query);
  if (!row) return make_unexpected(row.error());
  // No owner is a success with an empty optional, so callers can tell unknown content from a
  // failed query.
  if (!*row) return std::optional<HashOwner>();
  return std::optional<HashOwner>(HashOwner{query->column_text(0), query->column_text(1),
                                            query->column_optional_int64(2), !query->column_is_null(3)});
}

Status<LibraryError> reconcile_repoint_asset(const Library& library, const std::string& id, const std::string& new_rel,
                                             const StoredFile& file) {
  const std::string name = last_piece(new_rel);
  std::optional<std::int64_t> size;
  if (file.size) size = static_cast<std::int64_t>(*file.size);
  auto done = in_write_transaction(library.pool, [&](db::Transaction& transaction) -> Result<bool, LibraryError> {
    db::Connection& connection = transaction.connection();
    // An absent modification time overwrites the stored one with NULL, while an absent size falls
    // through COALESCE to the old value.
    auto updated = library_sql::run(connection,
                                    "UPDATE assets SET original_path = ?1, filename = ?2, file_mtime_ms = ?3, "
                                    "size_bytes = COALESCE(?4, size_bytes), missing_since = NULL WHERE id = ?5",
                                    {std::string_view(new_rel), std::string_view(name), optional_param(file.mtime_ms),
                                     optional_param(size), std::string_view(id)});
    if (!updated) return make_unexpected(updated.error());
    auto uuid = parse_id(id, new_rel);
    if (!uuid) return make_unexpected(uuid.error());
    return fts_row_update(connection, *uuid, [&](FtsTexts& texts) { texts.filename = name; });
  });
  if (!done) return make_unexpected(done.error());
  return {};
}

Status<LibraryError> reconcile_apply_hash_match(const Library& library, const HashOwner& owner, bool old_present,
                                                const std::string& new_rel, const StoredFile& file,
                                                ClaimedRows& claimed, ReconcileReport& report) {
  if (owner.trashed) {
    // A trashed asset whose own file is still there keeps its place in the trash.
    if (old_present) return {};
    auto uuid = parse_id(owner.id, new_rel);
    if (!uuid) return make_unexpected(uuid.error());
    const Uuid ids[] = {*uuid};
    // Repointing leaves deleted_at alone, so without this restore the row would move to the new
    // path and still be in the trash.
    if (auto restored = assets_restore(library, ids); !restored) return restored;
    if (auto moved = reconcile_repoint_asset(library, owner.id, new_rel, file); !moved) return moved;
    // Counted as restored only, although the row was repointed as well.
    ++report.restored;
    claimed.insert(owner.id);
    return {};
  }
  // Only a live row that is not marked missing and still has its file stays put. With
  // missing_since set the row moves even if old_present is true, and with old_present false it
  // moves whether marked or not.
  if (!owner.missing_since && old_present) return {};
  if (auto moved = reconcile_repoint_asset(library, owner.id, new_rel, file); !moved) return moved;
  ++report.repointed;
  claimed.insert(owner.id);
  return {};
}

}  // namespace quillory
