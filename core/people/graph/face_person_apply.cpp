#include "core/people/graph/face_person_apply.h"

#include <span>

#include "core/library/library_sql.h"
#include "core/people/graph/people_rows.h"
#include "core/people/graph/person_graph.h"
#include "core/people/graph/person_names.h"

namespace quillory {
Result<bool, LibraryError> face_person_apply(db::Connection& connection, const Uuid& face, const FaceTarget& target) {
  const std::string id = face.to_string();
  auto asset = people_texts(connection, "SELECT asset_id FROM faces WHERE id = ?1", {std::string_view(id)});
  if (!asset) return make_unexpected(asset.error());
  if (asset->empty()) return false;
  std::optional<Uuid> resolved;
  if (target.person) {
    auto graph = person_graph_load(connection);
    if (!graph) return make_unexpected(graph.error());
    resolved = person_graph_resolve(*graph, *target.person);
  }
  const std::optional<std::string> assigned = id_text(target.person);
  const std::optional<std::string> effective = id_text(resolved);
  if (auto written = library_sql::run(connection,
                                      "UPDATE faces SET assigned_person_id = ?2, person_id = ?3, assigned_by_user = ?4 "
                                      "WHERE id = ?1",
                                      {std::string_view(id), text_or_null(assigned), text_or_null(effective),
                                       std::int64_t{target.by_user ? 1 : 0}});
      !written) {
    return make_unexpected(written.error());
  }
  if (auto refreshed = person_names_refresh_fts(connection, std::span(asset->data(), 1)); !refreshed) {
    return make_unexpected(refreshed.error());
  }
  return true;
}

}  // namespace quillory
