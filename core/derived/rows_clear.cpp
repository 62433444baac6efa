#include <string>
#include <vector>

#include "core/derived/rows.h"
#include "core/fts/fts_writer.h"
#include "core/library/library_sql.h"

namespace quillory {

namespace {

Status<LibraryError> run_all(db::Connection& connection, std::initializer_list<std::string_view> statements,
                             std::string_view asset) {
  for (std::string_view sql : statements) {
    if (auto done = library_sql::run(connection, sql, {asset}); !done) return done;
  }
  return {};
}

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

Status<LibraryError> clear_faces(db::Connection& connection, std::string_view asset) {
  auto people = people_of_faces(connection, asset);
  if (!people) return make_unexpected(people.error());
  if (auto done = run_all(connection,
                          {"DELETE FROM face_embeddings WHERE face_id IN (SELECT id FROM faces WHERE asset_id = ?1)",
                           "DELETE FROM faces WHERE asset_id = ?1"},
                          asset);
      !done) {
    return done;
  }
  // A person goes with its last face only when no operation of the shared log ever named it:
  // one that someone named, hid, merged or deleted stays.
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

}  // namespace

Status<LibraryError> rows_clear_kind(db::Connection& connection, DerivedKind kind, const Uuid& asset_id) {
  const std::string asset = asset_id.to_string();
  switch (kind) {
    case DerivedKind::Faces:
      return clear_faces(connection, asset);
    case DerivedKind::Ocr:
      if (auto done = run_all(connection,
                              {"DELETE FROM asset_ocr WHERE asset_id = ?1", "DELETE FROM asset_texts WHERE asset_id = ?1"},
                              asset);
          !done) {
        return done;
      }
      return fts_set_ocr_text(connection, asset_id, "");
    case DerivedKind::Tags:
      if (auto done = run_all(connection, {"DELETE FROM asset_tags WHERE asset_id = ?1"}, asset); !done) return done;
      return fts_set_tag_text(connection, asset_id, "");
    case DerivedKind::MediaTypes:
      return run_all(connection, {"DELETE FROM asset_media_types WHERE asset_id = ?1"}, asset);
  }
  return {};
}

}  // namespace quillory
