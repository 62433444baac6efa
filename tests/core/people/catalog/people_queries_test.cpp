// What the people screens read: the list with its cover rule, one person's record and one
// person's faces, with thumbnail and crop paths resolved against the library folder.
#include "core/people/catalog/people_queries.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/library/library_paths.h"
#include "tests/core/people/catalog/people_desk.h"

namespace quillory {
namespace {

using testing::asset;
using testing::face;
using testing::kEditTime;
using testing::id_of;
using testing::person;

class PeopleQueries : public testing::PeopleDeskTest {
 protected:
  void SetUp() override {
    add_person(1, "Ann");
    add_person(2);
    add_person(3, "Hid", ", hidden", ", 1");
    // A merged person, retired and pointing at Ann, who must stay out of the list with or without
    // hidden people.
    add_person(4, "Gone", ", merged_into, retired", ", '" + person(1) + "', 1");
    add_asset(1);
    add_asset(2);
    // Face and photo numbers are crossed: face 2 is on photo 1 and face 1, inserted second, on
    // photo 2. A cover or order taken from the smallest face id thus differs from one taken from
    // insertion or photo order.
    add_face(2, 1, 1);
    add_face(1, 2, 1);
    add_face(3, 2, 2);
    add_face(4, 2, 3);
    // Photo 2 has two thumbnails, of which the larger must be chosen; its height of -1 must come
    // out as null while its width is kept. Photo 1 has none.
    exec("INSERT INTO thumbs (asset_id, size, path, width, height, generated_at) VALUES ('" + asset(2) +
         "', 256, 't/small.webp', 256, 192, 0), ('" + asset(2) + "', 512, 't/large.webp', 512, -1, 0)");
    exec("UPDATE assets SET capture_time = 1234 WHERE id = '" + asset(2) + "'");
  }
  Json list(bool include_hidden) {
    auto listed = people_list_json(pool(), root_, include_hidden);
    EXPECT_TRUE(listed) << listed.error().message();
    return listed ? *listed : Json();
  }
  std::vector<std::string> ids(const Json& people) {
    std::vector<std::string> found;
    for (const Json& p : people) found.push_back(p["id"]);
    return found;
  }
  // dir() may be used here because base classes are built before members. The folder does not
  // exist until a test writes a crop into it.
  std::filesystem::path root_ = dir() / "library";
};

TEST_F(PeopleQueries, ListShowsLivePeopleWithTheirCoversMostFacesFirst) {
  // Ann has two faces and person 2 has one. Person 3 also has one, so with hidden people shown the
  // tie falls to the id.
  EXPECT_EQ(ids(list(false)), (std::vector<std::string>{person(1), person(2)}));
  EXPECT_EQ(ids(list(true)), (std::vector<std::string>{person(1), person(2), person(3)}));
  // Ann's cover falls back to her face with the smallest id: face 1, on photo 2, whose largest
  // thumbnail has a stored height that is no size.
  const Json ann = list(false)[0];
  // The crop path is null because no crop file has been written yet; the thumbnail path is given
  // although no such file exists either.
  EXPECT_EQ(ann, (Json{{"id", person(1)},
                       {"name", "Ann"},
                       {"face_count", 2},
                       {"hidden", false},
                       {"cover_face_id", face(1)},
                       {"cover_asset_id", asset(2)},
                       {"cover_crop_path", nullptr},
                       {"cover_thumb_path", (root_ / "t" / "large.webp").string()},
                       {"cover_thumb_width", 512},
                       {"cover_thumb_height", nullptr},
                       {"cover_bbox", {0.25, 0.5, 0.125, 0.125}}}));
  // A stored cover is used while its face exists, whoever that face belongs to now, and its
  // crop is offered once the file is there.
  exec("UPDATE people SET cover_face_id = '" + face(3) + "' WHERE id = '" + person(1) + "'");
  // This is the hash add_asset(2) stores, 02 repeated 32 times; the crop path is built from the
  // library folder, the photo's hash and the face id.
  const auto hash = ContentHash::from_hex("0202020202020202020202020202020202020202020202020202020202020202");
  const std::filesystem::path crop = face_crop_path(root_, *hash, id_of(face(3)));
  std::filesystem::create_directories(crop.parent_path());
  // The content is no image, which shows that the presence of the file decides. The temporary
  // stream closes at the end of the statement, before the list is read.
  std::ofstream(crop) << "webp";
  EXPECT_EQ(list(false)[0]["cover_crop_path"], face_crop_path(root_, *hash, id_of(face(3))).string());
  EXPECT_EQ(list(false)[0]["cover_face_id"], face(3));
  // A stored cover whose face is gone falls back again; a person without faces is still listed.
  exec("DELETE FROM faces WHERE id IN ('" + face(3) + "')");
  const Json people = list(false);
  EXPECT_EQ(people[0]["cover_face_id"], face(1));
  EXPECT_EQ(people[1], (Json{{"id", person(2)},
                            {"name", nullptr},
                            {"face_count", 0},
                            {"hidden", false},
                            {"cover_face_id", nullptr},
                            {"cover_asset_id", nullptr},
                            {"cover_crop_path", nullptr},
                            {"cover_thumb_path", nullptr},
                            {"cover_thumb_width", nullptr},
                            {"cover_thumb_height", nullptr},
                            {"cover_bbox", nullptr}}));
}

TEST_F(PeopleQueries, EqualCountsAreOrderedByIdAndAHashOfAnotherLengthGivesNoCrop) {
  exec("UPDATE assets SET original_hash = x'0202' WHERE id = '" + asset(2) + "'");
  // Person 2 gets face 2 here and loses face 3 next, which leaves Ann and person 2 with one face
  // each and the id to decide. Ann's cover is then face 1 on photo 2, the one with the two-byte
  // hash.
  exec("UPDATE faces SET person_id = '" + person(2) + "' WHERE id = '" + face(2) + "'");
  exec("DELETE FROM faces WHERE id = '" + face(3) + "'");
  const Json people = list(false);
  EXPECT_EQ(ids(people), (std::vector<std::string>{person(1), person(2)}));
  EXPECT_EQ(people[0]["cover_crop_path"], nullptr);
}

TEST_F(PeopleQueries, RecordIsTheStoredRowOfALivePerson) {
  // Face 9 does not exist. Unlike the list, the record hands back the stored cover id without
  // falling back to another face.
  exec("UPDATE people SET cover_face_id = '" + face(9) + "', created_at = 5, updated_at = 7 WHERE id = '" +
       person(1) + "'");
  auto record = person_record_json(pool(), id_of(person(1)));
  ASSERT_TRUE(record);
  EXPECT_EQ(*record, (Json{{"id", person(1)},
                           {"name", "Ann"},
                           {"cover_face_id", face(9)},
                           {"hidden", false},
                           {"created_at_unix_ms", 5},
                           {"updated_at_unix_ms", 7}}));
  // A merged person and an unknown one both give a successful JSON null, not an error.
  EXPECT_EQ(*person_record_json(pool(), id_of(person(4))), Json(nullptr));
  EXPECT_EQ(*person_record_json(pool(), id_of(person(9))), Json(nullptr));
}

TEST_F(PeopleQueries, FacesOfAPersonByFaceId) {
  auto faces = person_faces_json(pool(), root_, id_of(person(1)));
  ASSERT_TRUE(faces);
  ASSERT_EQ(faces->size(), 2u);
  EXPECT_EQ((*faces)[0], (Json{{"id", face(1)},
                               {"asset_id", asset(2)},
                               {"bbox", {0.25, 0.5, 0.125, 0.125}},
                               {"quality", 0.9},
                               {"crop_path", nullptr},
                               {"thumb_path", (root_ / "t" / "large.webp").string()},
                               {"thumb_width", 512},
                               {"thumb_height", nullptr},
                               {"taken_at_unix_ms", 1234}}));
  EXPECT_EQ((*faces)[1]["id"], face(2));
  // Photo 1 has neither thumbnails nor a capture time, so these values are null and the face is
  // still listed.
  EXPECT_EQ((*faces)[1]["thumb_path"], nullptr);
  EXPECT_EQ((*faces)[1]["taken_at_unix_ms"], nullptr);
  EXPECT_EQ(*person_faces_json(pool(), root_, id_of(person(9))), Json::array());
}

TEST_F(PeopleQueries, StoredValuesThatCannotBeReadFailTheQuery) {
  // SQLite keeps text that is no number as text even in a numeric column, so the query meets a
  // value it cannot read as a number.
  exec("UPDATE faces SET bbox_x = 'left' WHERE id = '" + face(1) + "'");
  auto mistyped = person_faces_json(pool(), root_, id_of(person(1)));
  ASSERT_FALSE(mistyped);
  // Searching backwards from position 0 can match at the start alone, so this is a prefix check.
  EXPECT_EQ(mistyped.error().message().rfind("database error: ", 0), 0u) << mistyped.error().message();
  // The box is repaired first, leaving the id as the one bad value; it fails with a different kind
  // of message.
  exec("UPDATE faces SET bbox_x = 0.1, id = 'not-an-id' WHERE id = '" + face(1) + "'");
  auto bad_id = person_faces_json(pool(), root_, id_of(person(1)));
  ASSERT_FALSE(bad_id);
  EXPECT_EQ(bad_id.error().message().rfind("io error at ", 0), 0u) << bad_id.error().message();
}

}  // namespace
}  // namespace quillory
