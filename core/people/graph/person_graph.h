#pragma once
// The person graph module: the people and their faces as the catalogue and the op log hold them,
// merges followed to the live person, settlement, the names in the search index. It uses the
// catalogue and the text index.
//
// Merged and deleted people stay in `people` as tombstones, and the operations that merge or
// delete them arrive in any order; the live person an id stands for is worked out on demand by
// following merges. The graph holds only the merged, deleted and retired people, so it stays
// small while people are mostly live; it is read afresh for each use and dropped after.
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/base/result.h"
#include "core/base/uuid.h"
#include "core/db/connection.h"
#include "core/library/library_error.h"

namespace quillory {

struct UuidHash {
  std::size_t operator()(const Uuid& id) const noexcept;
};

struct PersonGraph {
  std::vector<Uuid> members;  // every merged, deleted or retired person, in the catalogue's order
  std::unordered_map<Uuid, Uuid, UuidHash> merged_into;
  std::unordered_set<Uuid, UuidHash> deleted;
};

// Fails (Io) on a stored id or merge target that is not a UUID.
Result<PersonGraph, LibraryError> person_graph_load(db::Connection& connection);

// The live person `person` stands for: the end of its merge chain (the least id, by bytes, of a
// cycle the chain runs into), or none when that end is deleted. A person outside the graph
// stands for itself.
std::optional<Uuid> person_graph_resolve(const PersonGraph& graph, const Uuid& person);

}  // namespace quillory
