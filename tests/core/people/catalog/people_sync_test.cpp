// People edited on one computer reach another's people list through the op log: the operations
// an edit journals are carried out on the other catalogue by the same appliers.
#include <gtest/gtest.h>

#include <array>

#include "core/oplog/apply.h"
#include "core/people/catalog/people_queries.h"
#include "core/people/catalog/person_edits.h"
#include "tests/core/people/catalog/people_desk.h"

namespace quillory {
namespace {

using testing::face;
using testing::kEditTime;
using testing::id_of;
using testing::person;

// Two computers: this fixture's catalogue edits, the other one receives.
class PeopleAcrossComputers : public testing::PeopleDeskTest {
 protected:
  void SetUp() override {
    for (testing::DeskCatalogue* computer : {static_cast<testing::DeskCatalogue*>(this), &other_}) {
      computer->add_person(1);
      computer->add_asset(1);
      computer->add_face(1, 1, 1);
      computer->add_face(2, 1, 1);
    }
  }
  // Hands this computer's outbox to the other computer's op log.
  void deliver() {
    auto c = other_.pool().acquire();
    ASSERT_TRUE(c);
    ApplyStats stats;
    for (const std::string& line : texts("SELECT op_json FROM sync_outbox ORDER BY id")) {
      auto op = op_from_json(line);
      ASSERT_TRUE(op) << op.error();
      auto applied = apply_op_batch(**c, *op, stats);
      ASSERT_TRUE(applied) << applied.error().message();
    }
  }
  Json other_list() {
    auto listed = people_list_json(other_.pool(), other_.dir(), true);
    EXPECT_TRUE(listed) << listed.error().message();
    return listed ? *listed : Json();
  }

  testing::DeskCatalogue other_;
};

TEST_F(PeopleAcrossComputers, ARenameAndANewPersonReachTheOtherPeopleList) {
  ASSERT_TRUE(person_rename(desk(), id_of(person(1)), "Ann", kEditTime));
  auto made = person_create_from_faces(desk(), std::array{id_of(face(2))}, "Bea", kEditTime);
  ASSERT_TRUE(made);
  deliver();
  const Json people = other_list();
  ASSERT_EQ(people.size(), 2u);
  EXPECT_EQ(people[0]["name"], "Ann");
  EXPECT_EQ(people[0]["face_count"], 1);
  EXPECT_EQ(people[1]["id"], made->to_string());
  EXPECT_EQ(people[1]["name"], "Bea");
  EXPECT_EQ(people[1]["face_count"], 1);
  EXPECT_EQ(other_.text_of("SELECT person_names FROM assets_fts_map"), "Ann Bea");
}

TEST_F(PeopleAcrossComputers, AMergeAndADeletionRetireThePeopleThere) {
  add_person(2, "Cy");
  other_.add_person(2, "Cy");
  ASSERT_TRUE(person_merge(desk(), id_of(person(2)), id_of(person(1)), kEditTime));
  ASSERT_TRUE(person_delete(desk(), id_of(person(1)), kEditTime));
  deliver();
  EXPECT_EQ(other_list(), Json::array());
  EXPECT_EQ(other_.text_of("SELECT COUNT(*) FROM faces WHERE person_id IS NOT NULL"), "0");
}

}  // namespace
}  // namespace quillory
