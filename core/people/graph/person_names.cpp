#include "core/people/graph/person_names.h"

#include "core/text_index/text_index.h"
#include "core/library/library_sql.h"
#include "core/people/graph/people_rows.h"

namespace quillory {

Result<std::string, LibraryError> person_names_text(db::Connection& connection, const Uuid& asset_id) {
  const std::string id = asset_id.to_string();
  auto names = people_texts(connection,
                            "SELECT p.name FROM faces f JOIN people p ON p.id = f.person_id "
                            "WHERE f.asset_id = ?1 AND p.name IS NOT NULL ORDER BY f.id",
                            {std::string_view(id)});
  if (!names) return make_unexpected(names.error());
  std::string text;
  for (const std::string& name : *names) {
    if (!text.empty()) text += ' ';
    text += name;
  }
  return text;
}

Status<LibraryError> person_names_refresh_fts(db::Connection& connection, std::span<const std::string> asset_ids) {
  for (const std::string& text : asset_ids) {
    auto asset = stored_uuid_parse("faces.asset_id", text);
    if (!asset) return make_unexpected(asset.error());
    auto names = person_names_text(connection, *asset);
    if (!names) return make_unexpected(names.error());
    auto updated = fts_row_update(connection, *asset, [&](FtsTexts& texts) { texts.person_names = *names; });
    if (!updated) return make_unexpected(updated.error());
  }
  return {};
}

Status<LibraryError> person_names_refresh_all(db::Connection& connection) {
  auto assets = people_texts(connection, "SELECT DISTINCT asset_id FROM faces WHERE person_id IS NOT NULL", {});
  if (!assets) return make_unexpected(assets.error());
  return person_names_refresh_fts(connection, *assets);
}

Status<LibraryError> person_names_refresh_of_person(db::Connection& connection, const Uuid& person_id) {
  const std::string id = person_id.to_string();
  auto assets = people_texts(connection, "SELECT DISTINCT asset_id FROM faces WHERE person_id = ?1",
                             {std::string_view(id)});
  if (!assets) return make_unexpected(assets.error());
  return person_names_refresh_fts(connection, *assets);
}

}  // namespace quillory
