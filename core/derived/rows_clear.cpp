#include <string>
#include <vector>

#include "core/derived/rows.h"
#include "core/text_index/text_index.h"
#include "core/library/library_sql.h"
#include "core/assets/asset_faces_delete.h"

namespace quillory {

namespace {

Status<LibraryError> run_all(db::Connection& connection, std::initializer_list<std::string_view> statements,
                             std::string_view asset) {
  for (std::string_view sql : statements) {
    if (auto done = library_sql::run(connection, sql, {asset}); !done) return done;
  }
  return {};
}

}  // namespace

Status<LibraryError> rows_clear_kind(db::Connection& connection, DerivedKind kind, const Uuid& asset_id) {
  const std::string asset = asset_id.to_string();
  switch (kind) {
    case DerivedKind::Faces:
      return asset_faces_delete(connection, asset_id);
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
