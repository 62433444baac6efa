#include "core/people/graph/person_graph.h"

#include <algorithm>
#include <cstring>

#include "core/people/graph/people_rows.h"

namespace quillory {

std::size_t UuidHash::operator()(const Uuid& id) const noexcept {
  // Version-4 ids are random: their leading bytes spread well enough.
  std::size_t value = 0;
  std::memcpy(&value, id.bytes().data(), sizeof value);
  return value;
}

Result<PersonGraph, LibraryError> person_graph_load(db::Connection& connection) {
  auto statement = library_sql::prepare_bound(connection,
                                "SELECT id, merged_into, deleted FROM people "
                                "WHERE merged_into IS NOT NULL OR deleted = 1 OR retired = 1",
                                {});
  if (!statement) return make_unexpected(statement.error());
  struct Row {
    std::string id;
    std::optional<std::string> merged_into;
    bool deleted = false;
  };
  std::vector<Row> rows;
  for (;;) {
    auto more = library_sql::step(*statement);
    if (!more) return make_unexpected(more.error());
    if (!*more) break;
    rows.push_back({statement->column_text(0), statement->column_optional_text(1), statement->column_int64(2) != 0});
  }
  PersonGraph graph;
  graph.members.reserve(rows.size());
  for (const Row& row : rows) {
    auto id = stored_uuid_parse("people.id", row.id);
    if (!id) return make_unexpected(id.error());
    graph.members.push_back(*id);
    if (row.merged_into) {
      auto target = stored_uuid_parse("people.merged_into", *row.merged_into);
      if (!target) return make_unexpected(target.error());
      graph.merged_into.insert_or_assign(*id, *target);
    }
    if (row.deleted) graph.deleted.insert(*id);
  }
  return graph;
}

std::optional<Uuid> person_graph_resolve(const PersonGraph& graph, const Uuid& person) {
  std::vector<Uuid> path{person};
  Uuid current = person;
  for (auto next = graph.merged_into.find(current); next != graph.merged_into.end();
       next = graph.merged_into.find(current)) {
    const Uuid& target = next->second;
    if (auto seen = std::find(path.begin(), path.end(), target); seen != path.end()) {
      // A cycle: every computer must pick the same member, so the least by bytes stands for it.
      current = *std::min_element(seen, path.end());
      break;
    }
    path.push_back(target);
    current = target;
  }
  if (graph.deleted.contains(current)) return std::nullopt;
  return current;
}

}  // namespace quillory
