#include "core/people/graph/person_apply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/people/graph/people_catalogue.h"

namespace quillory {
namespace {

using testing::person;

Uuid id(int n) { return *Uuid::parse(person(n)); }

class PersonApply : public testing::PeopleCatalogue {
 protected:
  void apply(int n, const PersonChange& change, std::int64_t time_ms) {
    auto applied = person_field_apply(c(), id(n), change, time_ms);
    ASSERT_TRUE(applied) << applied.error().message();
    EXPECT_TRUE(*applied);
  }
  std::string row(int n) {
    return text("SELECT IFNULL(name, '-') || ' ' || hidden || ' ' || IFNULL(cover_face_id, '-') || ' ' || "
                "IFNULL(merged_into, '-') || ' ' || deleted || ' ' || retired || ' ' || created_at || ' ' || updated_at "
                "FROM people WHERE id = '" + person(n) + "'");
  }
};

// The row keeps the earliest and the newest time of its operations, whatever order they came in.
TEST_F(PersonApply, AnUnknownPersonGetsARowAndKeepsItsOperationsTimeSpan) {
  apply(1, person_change::Hidden{true}, 500);
  EXPECT_EQ(row(1), "- 1 - - 0 0 500 500");
  apply(1, person_change::CoverFace{*Uuid::parse(testing::face(4))}, 300);  // older: written all the same
  EXPECT_EQ(row(1), "- 1 " + testing::face(4) + " - 0 0 300 500");
  apply(1, person_change::Hidden{false}, 700);
  apply(1, person_change::CoverFace{std::nullopt}, 700);
  EXPECT_EQ(row(1), "- 0 - - 0 0 300 700");
}

TEST_F(PersonApply, ARenameReachesThePhotosWhoseFacesCountForThePerson) {
  add_person({1, "Old", std::nullopt});
  add_person({2, "Gone", 1, false, true});
  add_asset(1);
  add_asset(2);
  add_face(1, 1, 1);
  add_face(2, 2, 1, 2);  // moved here from the retired person
  apply(1, person_change::Name{"Ada"}, 10);
  EXPECT_EQ(names_of(1), "Ada");
  EXPECT_EQ(names_of(2), "Ada");
  // No face counts for a retired person: renaming it changes no photo.
  apply(2, person_change::Name{"Ghost"}, 11);
  EXPECT_EQ(names_of(2), "Ada");
  apply(1, person_change::Name{std::nullopt}, 12);
  EXPECT_EQ(row(1), "- 0 - - 0 0 1 12");
  EXPECT_EQ(names_of(1), "");
  EXPECT_TRUE(matching("Ada").empty());
}

// Merges and deletions settle at once; their undoing brings the person and its faces back.
TEST_F(PersonApply, MergesAndDeletionsSettle) {
  add_person({1, "Ann", std::nullopt});
  add_person({2, "Bea", std::nullopt});
  add_asset(1);
  add_face(1, 1, 1);
  add_face(2, 1, 2);
  struct Step {
    PersonChange change;
    int on;
    std::string ann;      // her row's merged_into, deleted and retired
    std::string face_1;   // face_state of her face
    std::string names;
  };
  const Step steps[] = {
      {person_change::MergedInto{id(2)}, 1, person(2) + " 0 1", "2 1", "Bea Bea"},
      {person_change::Deleted{true}, 2, person(2) + " 0 1", "- 1", ""},
      {person_change::Deleted{false}, 2, person(2) + " 0 1", "2 1", "Bea Bea"},
      {person_change::MergedInto{std::nullopt}, 1, "- 0 0", "1 1", "Ann Bea"},
      {person_change::Deleted{true}, 1, "- 1 1", "- 1", "Bea"},
  };
  std::int64_t time = 100;
  for (const Step& step : steps) {
    apply(step.on, step.change, ++time);
    EXPECT_EQ(text("SELECT IFNULL(merged_into, '-') || ' ' || deleted || ' ' || retired FROM people WHERE id = '" +
                   person(1) + "'"),
              step.ann)
        << time;
    EXPECT_EQ(face_state(1), step.face_1) << time;
    EXPECT_EQ(names_of(1), step.names) << time;
  }
}

}  // namespace
}  // namespace quillory
