/*
 * Rebuilds the person-name text of full-text entries from the faces and people rows. The text is
 * read afresh and replaces the stored one whole, so repeating a refresh over unchanged rows gives
 * the same entry. A change to one person is turned into the list of assets with that person's
 * faces, and each of them then takes the single-asset path.
 */
#include "core/query/fts_person_names.h"

#include <vector>

#include "core/library/library_sql.h"
#include "core/query/fts_writer.h"
#include "core/query/row_query.h"

namespace quillory {

Result<std::string, LibraryError> fts_person_names_text(db::Connection& connection, const Uuid& asset_id) {
  const std::string id = asset_id.to_string();
  auto statement = prepare_bound(connection,
                                 "SELECT p.name FROM faces f JOIN people p ON p.id = f.person_id "
                                 "WHERE f.asset_id = ?1 AND p.name IS NOT NULL ORDER BY f.id",
                                 {std::string_view(id)});
  if (!statement) return make_unexpected(statement.error());
  std::string names;
  for (;;) {
    auto more = library_sql::step(*statement);
    if (!more) return make_unexpected(more.error());
    if (!*more) return names;
    if (!names.empty()) names += ' ';
    names += statement->column_text(0);
  }
}

Result<bool, LibraryError> fts_refresh_person_names(db::Connection& connection, const Uuid& asset_id) {
  auto names = fts_person_names_text(connection, asset_id);
  if (!names) return make_unexpected(names.error());
  // With no named face left the text is empty and is still written, which clears the names stored
  // earlier.
  return fts_row_update(connection, asset_id, [&](FtsTexts& texts) { texts.person_names = *names; });
}

Status<LibraryError> fts_refresh_person_names_of_person(db::Connection& connection, const Uuid& person_id) {
  const std::string id = person_id.to_string();
  auto statement = prepare_bound(connection, "SELECT DISTINCT asset_id AS id FROM faces WHERE person_id = ?1 ORDER BY asset_id",
                                 {std::string_view(id)});
  if (!statement) return make_unexpected(statement.error());
  auto assets = asset_ids_decode(*statement);
  if (!assets) return make_unexpected(assets.error());
  for (const Uuid& asset : *assets) {
    // The first failure ends the loop with the assets before it already refreshed; no transaction
    // is opened here, so undoing them is up to the caller.
    if (auto refreshed = fts_refresh_person_names(connection, asset); !refreshed) return make_unexpected(refreshed.error());
  }
  return {};
}

}  // namespace quillory
