#include "core/assets/asset_faces_delete.h"

#include <string>
#include <vector>

#include "core/library/library_sql.h"

namespace quillory {

namespace {

Result<std::vector<std::string>, LibraryError> people_of_faces(db::Connection& connection, std::string_view asset) {
  auto select = library_sql::prepare_bound(
      connection, "SELECT DISTINCT person_id FROM faces WHERE asset_id = ?1 AND person_id IS NOT NULL", {asset});
  if (!select) return make_unexpected(select.error());
  std::vector<std::string> people;
  for (;;) {
    auto row = library_sql::step(*select);
    if (!row) return make_unexpected(row.error());
    if (!*row) return people;
    people.push_back(select->column_text(0));
  }
}

}  // namespace

Status<LibraryError> asset_faces_delete(db::Connection& connection, const Uuid& asset_id) {
  const std::string asset = asset_id.to_string();
  auto people = people_of_faces(connection, asset);
  if (!people) return make_unexpected(people.error());
  for (std::string_view sql : {"DELETE FROM face_embeddings WHERE face_id IN (SELECT id FROM faces WHERE asset_id = ?1)",
                               "DELETE FROM faces WHERE asset_id = ?1"}) {
    if (auto done = library_sql::run(connection, sql, {std::string_view(asset)}); !done) return done;
  }
  for (const std::string& person : *people) {
    if (auto done = library_sql::run(
            connection,
            "DELETE FROM people WHERE id = ?1 "
            "AND NOT EXISTS (SELECT 1 FROM faces f WHERE f.person_id = ?1) "
            "AND NOT EXISTS (SELECT 1 FROM sync_field_clock c WHERE c.entity = 'person:' || ?1)",
            {std::string_view(person)});
        !done) {
      return done;
    }
  }
  return {};
}

}  // namespace quillory
