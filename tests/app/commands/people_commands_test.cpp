// The people commands as the pages call them, over the page's WebSocket, on a created library
// with face rows put in directly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/editor/export/image_encode.h"
#include "core/library/library.h"
#include "tests/app/commands/catalogue_rows.h"
#include "tests/app/commands/wire_program.h"
#include "tests/app/opening/library_fixture.h"

namespace quillory {
namespace {

const std::string kAnn = "00000000-0000-4000-8000-000000000001";
const std::string kBea = "00000000-0000-4000-8000-000000000002";
const std::string kNobody = "00000000-0000-4000-8000-000000000009";
const std::string kPhoto = "a0000000-0000-4000-8000-000000000001";
const std::string kFace1 = "f0000000-0000-4000-8000-000000000001";
const std::string kFace2 = "f0000000-0000-4000-8000-000000000002";
const std::string kFace3 = "f0000000-0000-4000-8000-000000000003";

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool starts_with(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

class PeopleCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(program.ok("library_create", R"({"path":null})"_json)["kind"], "ready");
    root = program.state->current_library()->root;
    // A 400 x 300 photo on disk, with three faces: two of Ann's, one of Bea's.
    DecodedImage image;
    image.width = 400;
    image.height = 300;
    image.pixels.assign(std::size_t{400} * 300 * 4, 200);
    auto jpeg = jpeg_encode_rgb(image, 90);
    ASSERT_TRUE(jpeg);
    std::ofstream(root / "photo.jpg", std::ios::binary) << *jpeg;
    sql("INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at, width, height) VALUES ('" +
        kPhoto + "', 'photo', 'photo.jpg', x'" + testing::seeded_hash_hex(7) + "', 'photo.jpg', 1, 400, 300)");
    sql("INSERT INTO people (id, name, created_at, updated_at) VALUES ('" + kAnn + "', 'Ann', 1, 1), ('" + kBea +
        "', NULL, 1, 1)");
    sql("INSERT INTO faces (id, asset_id, person_id, bbox_x, bbox_y, bbox_w, bbox_h, quality) VALUES ('" + kFace1 +
        "', '" + kPhoto + "', '" + kAnn + "', 0.1, 0.1, 0.2, 0.2, 0.9), ('" + kFace2 + "', '" + kPhoto + "', '" +
        kAnn + "', 0.5, 0.5, 0.1, 0.1, 0.5), ('" + kFace3 + "', '" + kPhoto + "', '" + kBea +
        "', 0.7, 0.2, 0.2, 0.3, 0.8)");
  }
  std::vector<std::string> sql(const std::string& statement) {
    return testing::catalogue_rows(*program.state, statement);
  }
  std::vector<Json> channel_messages() {
    std::vector<Json> found;
    for (const Json& frame : program.messages()) {
      if (frame.contains("message")) found.push_back(frame["message"]);
    }
    return found;
  }

  testing::TestComputer computer;
  testing::WireProgram program{computer.state()};
  std::filesystem::path root;
};

TEST(PeopleCommandsWithoutALibrary, AnswerThatNoneIsOpenBeforeLookingAtIds) {
  testing::TestComputer computer;
  testing::WireProgram program(computer.state());
  const std::vector<std::pair<std::string, Json>> calls = {
      {"people_list", {{"includeHidden", true}}},
      {"people_get", {{"id", "bad"}}},
      {"people_faces", {{"personId", "bad"}}},
      {"people_rename", {{"id", "bad"}, {"name", "x"}}},
      {"people_set_cover", {{"personId", "bad"}, {"faceId", "bad"}}},
      {"people_hide", {{"id", "bad"}, {"hidden", true}}},
      {"people_delete", {{"id", "bad"}}},
      {"people_merge", {{"src", "bad"}, {"dst", "bad"}}},
      {"people_reassign_faces", {{"faceIds", {"bad"}}, {"toPersonId", "bad"}}},
      {"people_create_from_faces", {{"faceIds", {"bad"}}, {"name", nullptr}}},
      {"people_face_crops_backfill", {{"onEvent", {{"channel", 3}}}}},
  };
  for (const auto& [command, args] : calls) {
    EXPECT_EQ(program.error(command, args), "no library is currently open") << command;
  }
}

TEST_F(PeopleCommands, ListGetAndFacesReadTheCatalogue) {
  const Json people = program.ok("people_list", {{"includeHidden", false}});
  ASSERT_EQ(people.size(), 2u);
  EXPECT_EQ(people[0]["id"], kAnn);
  EXPECT_EQ(people[0]["face_count"], 2);
  EXPECT_EQ(people[0]["cover_face_id"], kFace1);
  EXPECT_EQ(people[0]["cover_bbox"], Json({0.1, 0.1, 0.2, 0.2}));
  EXPECT_EQ(people[1]["name"], nullptr);

  const Json record = program.ok("people_get", {{"id", upper(kAnn)}});
  EXPECT_EQ(record["id"], kAnn);
  EXPECT_EQ(record["name"], "Ann");
  EXPECT_EQ(program.ok("people_get", {{"id", kNobody}}), Json(nullptr));
  EXPECT_TRUE(starts_with(program.error("people_get", {{"id", "ann"}}), "invalid uuid: "));

  const Json faces = program.ok("people_faces", {{"personId", kAnn}});
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[1]["id"], kFace2);
  EXPECT_EQ(faces[1]["quality"], 0.5);
  EXPECT_EQ(program.ok("people_faces", {{"personId", kNobody}}), Json::array());
  EXPECT_TRUE(starts_with(program.error("people_list", Json::object()), "invalid argument `includeHidden`"));
}

TEST_F(PeopleCommands, EditsJournalAndShowInTheList) {
  EXPECT_EQ(program.ok("people_rename", {{"id", kBea}, {"name", "  Bea  "}}), Json(nullptr));
  EXPECT_EQ(program.ok("people_set_cover", {{"personId", kAnn}, {"faceId", kFace2}}), Json(nullptr));
  EXPECT_EQ(program.error("people_set_cover", {{"personId", kAnn}, {"faceId", kFace3}}),
            "io error at : cover face does not belong to person");
  Json people = program.ok("people_list", {{"includeHidden", false}});
  EXPECT_EQ(people[0]["cover_face_id"], kFace2);
  EXPECT_EQ(people[1]["name"], "Bea");
  EXPECT_EQ(program.ok("people_set_cover", {{"personId", kAnn}, {"faceId", nullptr}}), Json(nullptr));
  EXPECT_EQ(program.ok("people_get", {{"id", kAnn}})["cover_face_id"], nullptr);

  EXPECT_EQ(program.ok("people_hide", {{"id", kBea}, {"hidden", true}}), Json(nullptr));
  EXPECT_EQ(program.ok("people_list", {{"includeHidden", false}}).size(), 1u);
  EXPECT_EQ(program.ok("people_list", {{"includeHidden", true}})[1]["hidden"], true);

  // Ids are parsed in argument order, and before an empty list ends the edit.
  EXPECT_NE(program.error("people_merge", {{"src", "first"}, {"dst", "second"}}).find("first"), std::string::npos);
  EXPECT_NE(program.error("people_reassign_faces", {{"faceIds", {"one"}}, {"toPersonId", "two"}}).find("one"),
            std::string::npos);
  EXPECT_TRUE(starts_with(program.error("people_reassign_faces", {{"faceIds", Json::array()}, {"toPersonId", "x"}}),
                          "invalid uuid: "));
  EXPECT_EQ(program.ok("people_reassign_faces", {{"faceIds", Json::array()}, {"toPersonId", kNobody}}), Json(nullptr));
  EXPECT_EQ(program.ok("people_merge", {{"src", kAnn}, {"dst", kAnn}}), Json(nullptr));

  EXPECT_EQ(program.ok("people_reassign_faces", {{"faceIds", {kFace2}}, {"toPersonId", kBea}}), Json(nullptr));
  EXPECT_EQ(program.error("people_create_from_faces", {{"faceIds", Json::array()}, {"name", nullptr}}),
            "io error at : cannot create a person from zero faces");
  const Json made = program.ok("people_create_from_faces", {{"faceIds", {kFace3}}, {"name", "Cy"}});
  ASSERT_TRUE(made.is_string());
  EXPECT_NE(program.ok("people_create_from_faces", {{"faceIds", {kFace3}}, {"name", nullptr}}), made);

  EXPECT_EQ(program.ok("people_merge", {{"src", kBea}, {"dst", kAnn}}), Json(nullptr));
  EXPECT_EQ(program.ok("people_delete", {{"id", made.get<std::string>()}}), Json(nullptr));
  people = program.ok("people_list", {{"includeHidden", true}});
  ASSERT_EQ(people.size(), 2u);
  EXPECT_EQ(people[0]["id"], kAnn);
  EXPECT_EQ(people[0]["face_count"], 2);
  EXPECT_EQ(people[1]["name"], nullptr);
  EXPECT_EQ(sql("SELECT COUNT(*) FROM sync_outbox"), std::vector<std::string>{"11"});
}

TEST_F(PeopleCommands, BackfillWritesTheMissingCropsOncePerPhoto) {
  const Json args = {{"onEvent", {{"channel", 5}}}};
  EXPECT_EQ(program.ok("people_face_crops_backfill", args), 3);
  EXPECT_EQ(channel_messages(), (std::vector<Json>{{{"type", "started"}, {"total", 1}},
                                                   {{"type", "progress"}, {"done", 1}, {"total", 1}},
                                                   {{"type", "finished"}, {"generated", 3}, {"cancelled", false}}}));
  const Json people = program.ok("people_list", {{"includeHidden", false}});
  ASSERT_TRUE(people[0]["cover_crop_path"].is_string());
  EXPECT_TRUE(std::filesystem::is_regular_file(people[0]["cover_crop_path"].get<std::string>()));
  EXPECT_TRUE(program.ok("people_faces", {{"personId", kBea}})[0]["crop_path"].is_string());

  // Nothing is missing any more; a cancel asked for before the run does not stop it.
  program.messages().clear();
  program.ok("job_cancel", {{"kind", "face_crops"}});
  EXPECT_EQ(program.ok("people_face_crops_backfill", args), 0);
  EXPECT_EQ(channel_messages(), (std::vector<Json>{{{"type", "started"}, {"total", 0}},
                                                   {{"type", "finished"}, {"generated", 0}, {"cancelled", false}}}));
}

TEST_F(PeopleCommands, APhotoThatCannotBeDecodedStillCountsAsDone) {
  std::filesystem::remove(root / "photo.jpg");
  EXPECT_EQ(program.ok("people_face_crops_backfill", {{"onEvent", {{"channel", 5}}}}), 0);
  const std::vector<Json> messages = channel_messages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[1], (Json{{"type", "progress"}, {"done", 1}, {"total", 1}}));
  EXPECT_EQ(program.ok("people_list", {{"includeHidden", false}})[0]["cover_crop_path"], nullptr);
}

}  // namespace
}  // namespace quillory
