#include "core/people/graph/person_settle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/people/graph/people_catalogue.h"

namespace quillory {
namespace {

using testing::person;

class PersonSettle : public testing::PeopleCatalogue {
 protected:
  void settle() {
    auto settled = person_merges_settle(c());
    ASSERT_TRUE(settled) << settled.error().message();
  }
  std::string retired() { return text("SELECT group_concat(retired, '') FROM (SELECT retired FROM people ORDER BY id)"); }
  void merge(int from, std::optional<int> into) {
    exec("UPDATE people SET merged_into = " + testing::quoted(into ? std::optional(person(*into)) : std::nullopt) +
         " WHERE id = '" + person(from) + "'");
  }
};

struct SettleCase {
  const char* what;
  std::vector<testing::PersonRow> people;
  std::vector<int> faces_on;          // face n + 1 of asset 1 stands on this person
  std::string retired;                // by person id
  std::vector<std::string> faces;     // face_state of each face afterwards
  std::string names;
};

// Moved faces remember where they were, so a later change can move them again.
TEST_F(PersonSettle, EveryMemberEndsWhereItsChainEnds) {
  const SettleCase cases[] = {
      {"a chain to a live end",
       {{1, "Ann", 2}, {2, "Bea", 3}, {3, "Cy", std::nullopt}},
       {1, 2, 3},
       "110",
       {"3 1", "3 2", "3 -"},
       "Cy Cy Cy"},
      {"a cycle keeps its least member",
       {{6, "Six", 5}, {5, "Five", 6}},
       {6, 5},
       "01",
       {"5 6", "5 -"},
       "Five Five"},
      {"a deleted end takes every face away",
       {{1, "Ann", 2}, {2, "Bea", std::nullopt, true}},
       {1, 2},
       "11",
       {"- 1", "- 2"},
       ""},
      {"a merge into oneself changes nothing", {{4, "Dee", 4}}, {4}, "0", {"4 -"}, ""},
  };
  // Each case on people, faces and a photo of its own, all settled together.
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const int base = 10 * static_cast<int>(k);
    for (auto row : cases[k].people) {
      row.n += base;
      if (row.merged_into) *row.merged_into += base;
      add_person(row);
    }
    add_asset(static_cast<int>(k) + 1);
    for (std::size_t i = 0; i < cases[k].faces_on.size(); ++i) {
      add_face(base + static_cast<int>(i) + 1, static_cast<int>(k) + 1, base + cases[k].faces_on[i]);
    }
  }
  settle();
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const SettleCase& c = cases[k];
    const int base = 10 * static_cast<int>(k);
    EXPECT_EQ(text("SELECT group_concat(retired, '') FROM (SELECT retired FROM people WHERE id BETWEEN '" +
                   person(base) + "' AND '" + person(base + 9) + "' ORDER BY id)"),
              c.retired)
        << c.what;
    for (std::size_t i = 0; i < c.faces.size(); ++i) {
      std::string expected;  // the case's person numbers, moved to its own range
      for (const char ch : c.faces[i]) {
        expected += ch >= '0' && ch <= '9' ? std::to_string(base + (ch - '0')) : std::string(1, ch);
      }
      EXPECT_EQ(face_state(base + static_cast<int>(i) + 1), expected) << c.what << ", face " << i + 1;
    }
    EXPECT_EQ(names_of(static_cast<int>(k) + 1), c.names) << c.what;
  }
  // The index follows the map, not only the map's texts.
  EXPECT_EQ(matching("Cy"), std::vector<std::string>{testing::asset(1)});
  EXPECT_TRUE(matching("Ann").empty());
}

// Each moved face names the person it left, so undoing the merge brings every one back, and the
// live person takes back a face given to it that stands elsewhere.
TEST_F(PersonSettle, UndoingAMergeBringsItsFacesBack) {
  add_person({1, "Ann", 2});
  add_person({2, "Bea", std::nullopt});
  add_person({3, "Cy", std::nullopt});
  add_asset(1);
  add_asset(2);
  add_face(1, 1, 1);
  add_face(2, 2, 1, 1);
  add_face(3, 2, 3, 1);  // assigned to Ann, standing on Cy
  settle();
  EXPECT_EQ(face_state(1), "2 1");
  EXPECT_EQ(face_state(2), "2 1");
  merge(1, std::nullopt);
  settle();
  EXPECT_EQ(retired(), "000");
  EXPECT_EQ(face_state(1), "1 1");
  EXPECT_EQ(face_state(2), "1 1");
  // Live again, Ann takes back the face that was given to her.
  EXPECT_EQ(face_state(3), "1 1");
  EXPECT_EQ(names_of(1), "Ann");
  EXPECT_EQ(names_of(2), "Ann Ann");
}

TEST_F(PersonSettle, AnExplicitAssignmentElsewhereIsLeftAlone) {
  add_person({1, "Ann", 3});
  add_person({3, "Cy", std::nullopt});
  add_asset(1);
  add_face(1, 1, 3, 1);
  add_face(2, 1, 0, 1);  // given to Ann, who resolved to nobody when it was written
  settle();
  EXPECT_EQ(face_state(1), "3 1");
  EXPECT_EQ(face_state(2), "3 1");
  // Settling again finds nothing to move and rewrites no full-text entry.
  exec("UPDATE assets_fts_map SET person_names = 'stale' WHERE asset_id = '" + testing::asset(1) + "'");
  settle();
  EXPECT_EQ(face_state(1), "3 1");
  EXPECT_EQ(names_of(1), "stale");
  EXPECT_EQ(retired(), "10");
}

TEST_F(PersonSettle, AStoredMergeTargetThatIsNoUuidChangesNothing) {
  add_person({1, "Ann", 2});
  add_person({2, "Bea", std::nullopt});
  add_asset(1);
  add_face(1, 1, 1);
  exec("INSERT INTO people (id, merged_into) VALUES ('" + person(3) + "', 'garbage')");
  auto settled = person_merges_settle(c());
  ASSERT_FALSE(settled);
  EXPECT_EQ(settled.error().kind, LibraryErrorKind::Io);
  EXPECT_EQ(retired(), "000");
  EXPECT_EQ(face_state(1), "1 -");
  EXPECT_EQ(names_of(1), "");
}

}  // namespace
}  // namespace quillory
