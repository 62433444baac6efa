// The user's edits of people: what each journals, what it writes through the appliers, what it
// refuses, and that a refused edit leaves nothing behind.
#include "core/people/catalog/person_edits.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/core/people/catalog/people_desk.h"

namespace quillory {
namespace {

using testing::face;
using testing::kEditTime;
using testing::id_of;
using testing::person;

// Ann has faces 1 and 2, Bea has face 3, and face 4 is nobody's; photo 1 holds faces 1 and 4,
// photo 2 faces 2 and 3. The fixture writes no names into the full-text rows, so a name found
// there came from an edit's refresh.
class PersonEdits : public testing::PeopleDeskTest {
 protected:
  void SetUp() override {
    add_person(1, "Ann");
    add_person(2, "Bea");
    add_asset(1);
    add_asset(2);
    add_face(1, 1, 1);
    add_face(2, 2, 1);
    add_face(3, 2, 2);
    add_face(4, 1, 0);
  }
  // Gives the person id, or - for nobody, then the user flag: a face the user gave to Bea reads as
  // her id and 1.
  std::string person_of(int face_n) {
    return text_of("SELECT IFNULL(person_id, '-') || ' ' || assigned_by_user FROM faces WHERE id = '" + face(face_n) +
                   "'");
  }
  // Joins name, hidden, cover, retired and updated_at. A single NULL would turn the whole text
  // into NULL, so name and cover fall back to -.
  std::string row_of(int n) {
    return text_of("SELECT IFNULL(name, '-') || ' ' || hidden || ' ' || IFNULL(cover_face_id, '-') || ' ' || retired "
                   "|| ' ' || updated_at FROM people WHERE id = '" + person(n) + "'");
  }
  static std::string refusal(std::string_view message) { return "io error at : " + std::string(message); }
  // Adds the expected updated_at: "Ann 0 - 0" becomes "Ann 0 - 0 1700000000000". It proves that
  // the edit touched the row, which the fixture stamped 1.
  std::string stamped(const std::string& state) { return state + " " + std::to_string(kEditTime); }
};

TEST_F(PersonEdits, RenameTrimsTheNameAndRefreshesTheSearchableNames) {
  // Trimming covers Unicode white space such as the ideographic space U+3000 and leaves the space
  // inside the name.
  ASSERT_TRUE(person_rename(desk(), id_of(person(1)), " \t Anna Maria\u3000\n", kEditTime));
  EXPECT_EQ(row_of(1), stamped("Anna Maria 0 - 0"));
  EXPECT_EQ(names_of(2), "Anna Maria Bea");
  // White space only clears the name, and the person drops out of search.
  ASSERT_TRUE(person_rename(desk(), id_of(person(1)), " \u00a0\u2028 ", kEditTime));
  EXPECT_EQ(row_of(1), stamped("- 0 - 0"));
  EXPECT_EQ(names_of(2), "Bea");
  // Clearing the name is journaled under the same field as setting it.
  EXPECT_EQ(outbox_fields(), (std::vector<std::string>{"person_name", "person_name"}));
}

TEST_F(PersonEdits, EditsOfPeopleThatAreNotLiveWriteNothing) {
  // Person 3 is retired and deleted, person 9 has no row. Edits of either succeed and do nothing,
  // without a journal entry.
  add_person(3, "Cy", ", retired, deleted", ", 1, 1");
  const std::string before = row_of(3);
  for (const int n : {3, 9}) {
    const Uuid id = id_of(person(n));
    EXPECT_TRUE(person_rename(desk(), id, "X", kEditTime));
    EXPECT_TRUE(person_set_hidden(desk(), id, true, kEditTime));
    EXPECT_TRUE(person_delete(desk(), id, kEditTime));
    EXPECT_TRUE(person_set_cover(desk(), id, std::nullopt, kEditTime));
    EXPECT_TRUE(person_merge(desk(), id, id_of(person(1)), kEditTime));
  }
  // Merging a live person into herself is also a quiet no-op; carried out, it would leave her row
  // pointing at itself.
  EXPECT_TRUE(person_merge(desk(), id_of(person(1)), id_of(person(1)), kEditTime));
  EXPECT_EQ(row_of(3), before);
  EXPECT_EQ(text_of("SELECT COUNT(*) FROM people"), "3");
  EXPECT_EQ(outbox_fields(), std::vector<std::string>{});
}

TEST_F(PersonEdits, TheCoverMustBeAFaceThatCountsForThePerson) {
  const Uuid ann = id_of(person(1));
  for (const int other : {3, 4, 9}) {  // Bea's, nobody's, not in the catalogue
    auto refused = person_set_cover(desk(), ann, id_of(face(other)), kEditTime);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), refusal("cover face does not belong to person"));
  }
  ASSERT_TRUE(person_set_cover(desk(), ann, id_of(face(2)), kEditTime));
  EXPECT_EQ(row_of(1), stamped("Ann 0 " + face(2) + " 0"));
  ASSERT_TRUE(person_set_cover(desk(), ann, std::nullopt, kEditTime));
  EXPECT_EQ(row_of(1), stamped("Ann 0 - 0"));
}

TEST_F(PersonEdits, HideAndDeleteGoThroughTheAppliers) {
  ASSERT_TRUE(person_set_hidden(desk(), id_of(person(2)), true, kEditTime));
  EXPECT_EQ(row_of(2), stamped("Bea 1 - 0"));
  ASSERT_TRUE(person_delete(desk(), id_of(person(1)), kEditTime));
  // Deletion retires the row but keeps it and its name, while face 1 goes back to nobody.
  EXPECT_EQ(row_of(1), stamped("Ann 0 - 1"));
  EXPECT_EQ(person_of(1), "- 0");
  // Bea is hidden by now and her name is still there: hiding does not take a name out of the
  // photo's searchable text.
  EXPECT_EQ(names_of(2), "Bea");
}

TEST_F(PersonEdits, MergeMovesTheFacesWhereTheDestinationResolves) {
  add_person(3, "Cy");
  add_person(4, "Dee", ", merged_into, retired", ", '" + person(3) + "', 1");
  // Into a merged destination: the faces end at the live end of its chain.
  ASSERT_TRUE(person_merge(desk(), id_of(person(1)), id_of(person(4)), kEditTime));
  // Ann points at person 4, who points at person 3, so her face lands on 3. The flag stays 0: a
  // merge does not turn the face into a user's assignment.
  EXPECT_EQ(person_of(1), person(3) + " 0");
  EXPECT_EQ(text_of("SELECT retired FROM people WHERE id = '" + person(1) + "'"), "1");
  // The destination named in the merge is stamped as well, although it is itself merged away.
  EXPECT_EQ(text_of("SELECT updated_at FROM people WHERE id = '" + person(4) + "'"), std::to_string(kEditTime));
  EXPECT_EQ(names_of(2), "Cy Bea");
  // A destination without any row is refused: the faces would go to no one that can be seen.
  auto refused = person_merge(desk(), id_of(person(2)), id_of(person(9)), kEditTime);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), refusal("destination person does not exist"));
  EXPECT_EQ(person_of(3), person(2) + " 0");
  // One op stands for the whole merge: the moved faces get none of their own, and the refused
  // merge left none.
  EXPECT_EQ(outbox_fields(), std::vector<std::string>{"person_merged_into"});
}

TEST_F(PersonEdits, ReassignMovesEachFaceOnceAndClearsAFormerCover) {
  exec("UPDATE people SET cover_face_id = '" + face(1) + "' WHERE id = '" + person(1) + "'");
  exec("UPDATE faces SET assigned_by_user = 0 WHERE id = '" + face(3) + "'");
  // Face 1 is listed twice and must be moved and journaled once; face 3 is already with Bea and
  // face 4 with nobody.
  const std::array faces{id_of(face(1)), id_of(face(3)), id_of(face(1)), id_of(face(4))};
  ASSERT_TRUE(faces_reassign(desk(), faces, id_of(person(2)), kEditTime));
  EXPECT_EQ(person_of(1), person(2) + " 1");
  EXPECT_EQ(person_of(3), person(2) + " 0");  // already Bea's by clustering: left automatic
  EXPECT_EQ(person_of(4), person(2) + " 1");
  EXPECT_EQ(row_of(1), stamped("Ann 0 - 0"));
  EXPECT_EQ(row_of(2), stamped("Bea 0 - 0"));
  // Face 1 moves, Ann's cover is cleared because it was that face, then face 4 moves. Face 3 adds
  // no op.
  EXPECT_EQ(outbox_fields(), (std::vector<std::string>{"face_person", "person_cover_face", "face_person"}));
  EXPECT_EQ(names_of(1), "Bea Bea");
}

TEST_F(PersonEdits, ARefusedReassignLeavesNothingBehind) {
  // An empty list succeeds even for a destination that does not exist.
  EXPECT_TRUE(faces_reassign(desk(), {}, id_of(person(9)), kEditTime));
  auto not_live = faces_reassign(desk(), std::array{id_of(face(1))}, id_of(person(9)), kEditTime);
  ASSERT_FALSE(not_live);
  EXPECT_EQ(not_live.error().message(), refusal("destination person does not exist"));
  // A valid face comes first, so the missing second one shows that the edit is all or nothing:
  // face 1 must stay with Ann.
  auto missing = faces_reassign(desk(), std::array{id_of(face(1)), id_of(face(9))}, id_of(person(2)), kEditTime);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), refusal("face does not exist"));
  EXPECT_EQ(person_of(1), person(1) + " 0");
  EXPECT_EQ(names_of(1), "");  // as the fixture left it: no refresh survived the rollback
  EXPECT_EQ(outbox_fields(), std::vector<std::string>{});
}

TEST_F(PersonEdits, CreateFromFacesTakesEachFaceFromItsFormerPerson) {
  exec("UPDATE people SET cover_face_id = '" + face(3) + "' WHERE id = '" + person(2) + "'");
  auto made = person_create_from_faces(desk(), std::array{id_of(face(1)), id_of(face(3))}, " Cy ", kEditTime);
  ASSERT_TRUE(made) << made.error().message();
  const std::string cy = made->to_string();
  EXPECT_EQ(text_of("SELECT name || ' ' || created_at || ' ' || updated_at FROM people WHERE id = '" + cy + "'"),
            "Cy " + std::to_string(kEditTime) + " " + std::to_string(kEditTime));
  EXPECT_EQ(person_of(1), cy + " 1");
  EXPECT_EQ(person_of(3), cy + " 1");
  EXPECT_EQ(row_of(1), stamped("Ann 0 - 0"));  // live, though left with one face
  EXPECT_EQ(row_of(2), stamped("Bea 0 - 0"));  // live with no face, cover gone

  // Without a name the person is unnamed, and its name is journaled all the same.
  auto unnamed = person_create_from_faces(desk(), std::array{id_of(face(4))}, std::nullopt, kEditTime);
  ASSERT_TRUE(unnamed);
  EXPECT_NE(*unnamed, *made);
  EXPECT_EQ(text_of("SELECT name FROM people WHERE id = '" + unnamed->to_string() + "'"), "NULL");
  // For each new person the name op comes before the face ops, so a catalogue applying them in
  // order meets the person first. The fourth entry clears Bea's cover, which was face 3.
  EXPECT_EQ(outbox_fields(), (std::vector<std::string>{"person_name", "face_person", "face_person",
                                                       "person_cover_face", "person_name", "face_person"}));
}

TEST_F(PersonEdits, CreateFromFacesRefusesNoFacesAndMissingOnes) {
  // Unlike a reassign, an empty list is refused here, since it would make a person without a face.
  auto none = person_create_from_faces(desk(), {}, "X", kEditTime);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), refusal("cannot create a person from zero faces"));
  auto missing = person_create_from_faces(desk(), std::array{id_of(face(4)), id_of(face(9))}, "X", kEditTime);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), refusal("face does not exist"));
  // Still Ann and Bea: the refused edit leaves no row for the new person, although its first face
  // was valid.
  EXPECT_EQ(text_of("SELECT COUNT(*) FROM people"), "2");
  EXPECT_EQ(person_of(4), "- 0");
  EXPECT_EQ(outbox_fields(), std::vector<std::string>{});
}

}  // namespace
}  // namespace quillory
