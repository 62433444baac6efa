#include "core/faces/face_rescan.h"

#include <gtest/gtest.h>

#include "tests/core/faces/scan_fixture.h"

namespace quillory::faces {
namespace {

using quillory::testing::exec_ok;

// People and faces written by hand: P1 with a cover and two other faces, P2 without a cover and
// two faces one of which the user assigned, P3 made by clustering with no face left, P4 named by
// an operation and without faces.
class FaceRescanKeep : public testing::ScanFixture {
 protected:
  FaceRescanKeep() {
    photo_a = add_photo("a.bmp", 230, true);
    photo_b = add_photo("b.bmp", 230, true);
    photo_c = add_photo("c.bmp", 230, true);
    broken = add_file("broken.bmp");
    trashed = add_photo("t.bmp", 230, true);
    run("UPDATE assets SET face_scan_status = 'scanned'");
    run("UPDATE assets SET face_scan_status = 'decode_failed' WHERE id = '" + broken + "'");
    run("UPDATE assets SET deleted_at = 5 WHERE id = '" + trashed + "'");
    run("INSERT INTO people (id, cover_face_id, created_at, updated_at) VALUES ('p1', 'f1', 1, 1), ('p2', NULL, 1, 1), "
        "('p3', NULL, 1, 1), ('p4', NULL, 1, 1)");
    run("INSERT INTO sync_field_clock (entity, field, hlc) VALUES ('person:p4', 'person_name', '1')");
    face("f1", photo_a, "p1", false);
    face("f2", photo_a, "p1", false);
    face("f3", photo_a, "p1", false);
    face("f4", photo_b, "p2", false);
    face("f5", photo_c, "p2", true);
  }
  void run(const std::string& sql) {
    auto connection = library->pool.acquire().value();
    exec_ok(*connection, sql);
  }
  void face(const std::string& id, const std::string& asset, const std::string& person, bool by_user) {
    run("INSERT INTO faces (id, asset_id, person_id, assigned_by_user) VALUES ('" + id + "', '" + asset + "', '" +
        person + "', " + (by_user ? "1" : "0") + ")");
    run("INSERT INTO face_embeddings (face_id, embedding, dim) VALUES ('" + id + "', zeroblob(2048), 512)");
  }
  std::string photo_a, photo_b, photo_c, broken, trashed;
};

TEST_F(FaceRescanKeep, KeepsACoverOrOneFacePerPersonAndTheUsersFacesAndResetsPhotosLeftWithoutFaces) {
  ASSERT_TRUE(face_rescan_keep_prepare(library->pool));
  const std::vector<std::string> kept = rows("SELECT id FROM faces ORDER BY id");
  // P1 keeps its cover; P2 keeps the user's face f5 and one face of its own (f4 or f5).
  ASSERT_GE(kept.size(), 2u);
  EXPECT_EQ(kept.front(), "f1");
  EXPECT_EQ(kept.back(), "f5");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM face_embeddings"), std::vector<std::string>{std::to_string(kept.size())});
  EXPECT_EQ(rows("SELECT id FROM people ORDER BY id"), (std::vector<std::string>{"p1", "p2", "p4"}));
  EXPECT_EQ(rows("SELECT cover_face_id FROM people WHERE id = 'p1'"), std::vector<std::string>{"f1"});
  EXPECT_NE(rows("SELECT cover_face_id FROM people WHERE id = 'p2'"), std::vector<std::string>{"NULL"});
  EXPECT_EQ(status_of(photo_a), "scanned");
  EXPECT_EQ(status_of(photo_c), "scanned");
  EXPECT_EQ(status_of(photo_b), kept.size() == 3 ? "scanned" : "pending");
  EXPECT_EQ(status_of(broken), "decode_failed");
  // Left without faces in the trash, it is analysed again once it is restored.
  EXPECT_EQ(status_of(trashed), "pending");
}

TEST_F(FaceRescanKeep, TwoPeopleWithOneCoverFailTheRescanAndChangeNothing) {
  run("UPDATE people SET cover_face_id = 'f1' WHERE id = 'p2'");
  auto prepared = face_rescan_keep_prepare(library->pool);
  ASSERT_FALSE(prepared);
  EXPECT_NE(prepared.error().find("UNIQUE"), std::string::npos) << prepared.error();
  EXPECT_EQ(rows("SELECT COUNT(*) FROM faces"), std::vector<std::string>{"5"});
  EXPECT_EQ(rows("SELECT COUNT(*) FROM people"), std::vector<std::string>{"4"});
  EXPECT_EQ(rows("SELECT COUNT(*) FROM assets WHERE face_scan_status = 'pending'"), std::vector<std::string>{"0"});
  // The anchors' table went with the rolled-back transaction, so a later rescan starts clean.
  run("UPDATE people SET cover_face_id = NULL WHERE id = 'p2'");
  EXPECT_TRUE(face_rescan_keep_prepare(library->pool));
}

}  // namespace
}  // namespace quillory::faces
