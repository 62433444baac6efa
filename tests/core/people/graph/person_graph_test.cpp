#include "core/people/graph/person_graph.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/core/people/graph/people_catalogue.h"

namespace quillory {
namespace {

using testing::person;

Uuid id(int n) { return *Uuid::parse(person(n)); }

struct Link {
  int from;
  int into;
};

struct ResolveCase {
  const char* what;
  std::vector<Link> merges;
  std::vector<int> deleted;
  int asked;
  std::optional<int> stands_for;  // none: nobody
};

PersonGraph graph_of(const ResolveCase& c) {
  PersonGraph graph;
  for (const Link& link : c.merges) {
    graph.members.push_back(id(link.from));
    graph.merged_into.emplace(id(link.from), id(link.into));
  }
  for (int n : c.deleted) {
    graph.members.push_back(id(n));
    graph.deleted.insert(id(n));
  }
  return graph;
}

TEST(PersonGraphResolve, FollowsMergesToTheLivePerson) {
  const ResolveCase cases[] = {
      {"a live person outside the graph", {}, {}, 1, 1},
      {"a deleted person", {}, {1}, 1, std::nullopt},
      {"a chain to a live end", {{1, 2}, {2, 3}}, {}, 1, 3},
      {"the middle of the chain", {{1, 2}, {2, 3}}, {}, 2, 3},
      {"a chain to a deleted end", {{1, 2}, {2, 3}}, {3}, 1, std::nullopt},
      {"a merge into itself", {{4, 4}}, {}, 4, 4},
      // Whichever member a computer starts from, the least id stands for the cycle.
      {"a cycle from its greater member", {{7, 5}, {5, 7}}, {}, 7, 5},
      {"a cycle from its lesser member", {{7, 5}, {5, 7}}, {}, 5, 5},
      {"a chain running into a cycle", {{9, 8}, {8, 6}, {6, 8}}, {}, 9, 6},
      {"a cycle whose least member is deleted", {{7, 5}, {5, 7}}, {5}, 7, std::nullopt},
      {"a cycle whose other member is deleted", {{7, 5}, {5, 7}}, {7}, 7, 5},
  };
  for (const ResolveCase& c : cases) {
    const auto resolved = person_graph_resolve(graph_of(c), id(c.asked));
    const std::optional<Uuid> expected = c.stands_for ? std::optional(id(*c.stands_for)) : std::nullopt;
    EXPECT_EQ(resolved, expected) << c.what;
  }
}

// Byte order, not the order a text or a signed comparison would give: 0x80 sorts after 0x7f.
TEST(PersonGraphResolve, ACycleIsBrokenByUnsignedByteOrder) {
  const Uuid high = *Uuid::parse("80000000-0000-4000-8000-000000000000");
  const Uuid low = *Uuid::parse("7fffffff-0000-4000-8000-000000000000");
  PersonGraph graph;
  graph.members = {high, low};
  graph.merged_into = {{high, low}, {low, high}};
  EXPECT_EQ(person_graph_resolve(graph, high), low);
}

class PersonGraphLoad : public testing::PeopleCatalogue {};

TEST_F(PersonGraphLoad, HoldsOnlyMergedDeletedAndRetiredPeople) {
  add_person({1, "Live", std::nullopt});
  add_person({2, std::nullopt, 3});
  add_person({3, std::nullopt, std::nullopt, true});
  add_person({4, std::nullopt, std::nullopt, false, true});
  auto graph = person_graph_load(c());
  ASSERT_TRUE(graph) << graph.error().message();
  EXPECT_EQ(graph->members.size(), 3u);
  EXPECT_EQ(graph->merged_into.size(), 1u);
  EXPECT_EQ(graph->merged_into.at(id(2)), id(3));
  EXPECT_TRUE(graph->deleted.contains(id(3)));
  EXPECT_FALSE(graph->deleted.contains(id(4)));
  EXPECT_EQ(person_graph_resolve(*graph, id(2)), std::nullopt);
  EXPECT_EQ(person_graph_resolve(*graph, id(4)), id(4));  // retired but neither merged nor deleted
}

TEST_F(PersonGraphLoad, AStoredIdThatIsNoUuidFails) {
  for (const char* row : {"('not-a-uuid', NULL, 1)", "('00000000-0000-4000-8000-000000000001', 'nope', 0)"}) {
    exec("DELETE FROM people");
    exec(std::string("INSERT INTO people (id, merged_into, deleted) VALUES ") + row);
    auto graph = person_graph_load(c());
    ASSERT_FALSE(graph) << row;
    EXPECT_EQ(graph.error().kind, LibraryErrorKind::Io) << row;
  }
}

}  // namespace
}  // namespace quillory
