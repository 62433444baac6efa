#include "core/people/graph/person_apply.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/core/people/graph/people_catalogue.h"

namespace quillory {
namespace {

using testing::person;

Uuid id(char prefix, int n) { return *Uuid::parse(testing::numbered_id(prefix, n)); }

class FacePersonApply : public testing::PeopleCatalogue {};

TEST_F(FacePersonApply, AFaceThatIsNotHereWaitsAndNothingIsWritten) {
  add_person({1, "Ann", std::nullopt});
  add_asset(1);
  add_face(1, 1, 0);
  auto applied = face_person_apply(c(), id('f', 2), FaceTarget{id('0', 1), true});
  ASSERT_TRUE(applied) << applied.error().message();
  EXPECT_FALSE(*applied);
  EXPECT_EQ(face_state(1), "- -");
  EXPECT_EQ(text("SELECT COUNT(*) FROM faces"), "1");
  EXPECT_EQ(names_of(1), "");
}

TEST_F(FacePersonApply, TheFaceKeepsItsTargetAndCountsForWhomItResolvesTo) {
  add_person({1, "Ann", 2});
  add_person({2, "Bea", std::nullopt});
  add_person({3, "Cy", std::nullopt, true});
  add_asset(1);
  add_face(1, 1, 2);
  struct Case {
    const char* what;
    std::optional<int> target;
    bool by_user;
    std::string state;
    std::string names;
  };
  const Case cases[] = {
      {"a live person", 2, false, "2 2", "Bea"},
      {"a person merged into a live one", 1, true, "2 1", "Bea"},
      {"a deleted person", 3, true, "- 3", ""},
      {"a person without a row stands for itself", 9, false, "9 9", ""},
      {"nobody", std::nullopt, true, "- -", ""},
  };
  for (const Case& c : cases) {
    const std::optional<Uuid> target = c.target ? std::optional(id('0', *c.target)) : std::nullopt;
    auto applied = face_person_apply(this->c(), id('f', 1), FaceTarget{target, c.by_user});
    ASSERT_TRUE(applied) << c.what;
    EXPECT_TRUE(*applied) << c.what;
    EXPECT_EQ(face_state(1), c.state) << c.what;
    EXPECT_EQ(text("SELECT assigned_by_user FROM faces"), c.by_user ? "1" : "0") << c.what;
    EXPECT_EQ(names_of(1), c.names) << c.what;
  }
  EXPECT_EQ(text("SELECT COUNT(*) FROM people"), "3");  // no row was made for the unknown target
}

// A nobody target never reads the graph, so a broken one does not stop it.
TEST_F(FacePersonApply, NobodyNeedsNoGraphButAPersonDoes) {
  add_asset(1);
  add_face(1, 1, 0);
  exec("INSERT INTO people (id, merged_into) VALUES ('" + person(1) + "', 'garbage')");
  EXPECT_TRUE(face_person_apply(c(), id('f', 1), FaceTarget{std::nullopt, true}));
  auto failed = face_person_apply(c(), id('f', 1), FaceTarget{id('0', 2), true});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, LibraryErrorKind::Io);
}

}  // namespace
}  // namespace quillory
