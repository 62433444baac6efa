#include "core/people/graph/person_settle.h"

#include "core/library/library_sql.h"
#include "core/people/graph/people_rows.h"
#include "core/people/graph/person_graph.h"
#include "core/people/graph/person_names.h"

namespace quillory {
namespace {

// The faces of ?1, explicitly or by default, that do not already stand where ?1 resolves to
// (?2, NULL for nobody). IS NOT: with nobody as the target only faces that have a person move.
std::string on_moving_faces(std::string_view statement) {
  return std::string(statement) +
         " WHERE (assigned_person_id = ?1 OR (assigned_person_id IS NULL AND person_id = ?1)) "
         "AND person_id IS NOT ?2";
}

Status<LibraryError> settle_member(db::Connection& connection, const Uuid& member, const std::optional<Uuid>& target) {
  const std::string id = member.to_string();
  const std::optional<std::string> target_text = id_text(target);
  const library_sql::SqlParam to = text_or_null(target_text);
  const std::int64_t retired = target == member ? 0 : 1;
  if (auto done = library_sql::run(connection, "UPDATE people SET retired = ?2 WHERE id = ?1",
                                   {std::string_view(id), retired});
      !done) {
    return done;
  }
  auto moved_assets =
      people_texts(connection, on_moving_faces("SELECT DISTINCT asset_id FROM faces"),
                   {std::string_view(id), to});
  if (!moved_assets) return make_unexpected(moved_assets.error());
  if (moved_assets->empty()) return {};
  // A moved face remembers whom it belonged to, so a newer operation can move it back.
  if (auto done = library_sql::run(connection,
                                   on_moving_faces("UPDATE faces SET assigned_person_id = "
                                                   "COALESCE(assigned_person_id, person_id), person_id = ?2"),
                                   {std::string_view(id), to});
      !done) {
    return done;
  }
  return person_names_refresh_fts(connection, *moved_assets);
}

}  // namespace

Status<LibraryError> person_merges_settle(db::Connection& connection) {
  auto graph = person_graph_load(connection);
  if (!graph) return make_unexpected(graph.error());
  for (const Uuid& member : graph->members) {
    if (auto settled = settle_member(connection, member, person_graph_resolve(*graph, member)); !settled) {
      return settled;
    }
  }
  return {};
}

}  // namespace quillory
