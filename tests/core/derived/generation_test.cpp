#include "core/derived/generation.h"

#include <gtest/gtest.h>

#include "core/oplog/oplog.h"
#include "tests/core/derived/derived_fixture.h"

namespace quillory {
namespace {

using testing::DerivedTest;
using testing::hash_of;

TEST(FacesGeneration, OnlyAShortHexTextIsAGeneration) {
  const struct {
    Json value;
    std::optional<std::string> generation;
  } cases[] = {
      {Json("0a1B"), "0a1B"},
      {Json(std::string(32, 'f')), std::string(32, 'f')},
      {Json(std::string(33, 'f')), std::nullopt},
      {Json(""), std::nullopt},
      {Json("12ab-"), std::nullopt},
      {Json("g"), std::nullopt},
      {Json(12), std::nullopt},
      {Json(nullptr), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(faces_generation_from_setting(c.value), c.generation) << c.value.dump();
}

class FacesGenerationTest : public DerivedTest {
 protected:
  void SetUp() override {
    library_ = open_computer("first");
    asset_ = insert_asset(*library_, hash_of(1));
    const std::string asset = asset_.to_string();
    exec(*library_, "UPDATE assets SET face_scan_status = 'scanned' WHERE id = '" + asset + "'");
    exec(*library_, "INSERT INTO people (id) VALUES ('" + named_ + "'), ('" + unnamed_ + "')");
    exec(*library_, "INSERT INTO faces (id, asset_id, person_id) VALUES ('" + Uuid::new_v4().to_string() + "', '" +
                        asset + "', '" + named_ + "'), ('" + Uuid::new_v4().to_string() + "', '" + asset + "', '" +
                        unnamed_ + "')");
    exec(*library_, "INSERT INTO sync_field_clock (entity, field, hlc) VALUES ('person:" + named_ + "', 'name', 'x')");
    exec(*library_, "INSERT INTO derived_exports (kind, asset_hash) VALUES ('faces', x'01'), ('ocr', x'01')");
  }

  void set_setting(Json value) { ASSERT_TRUE(library_setting_set(*library_, "faces_generation", std::move(value))); }
  std::string stored() const { return texts(*library_, "SELECT faces_generation FROM derived_state"); }

  LibraryHandle library_;
  Uuid asset_;
  std::string named_ = Uuid::new_v4().to_string();
  std::string unnamed_ = Uuid::new_v4().to_string();
};

TEST_F(FacesGenerationTest, WithoutAGenerationNothingIsReset) {
  exec(*library_, "INSERT INTO derived_state (id, faces_generation) VALUES (1, 'abc')");
  for (Json value : {Json(nullptr), Json("not hex")}) {
    set_setting(value);
    ASSERT_TRUE(faces_generation_ensure(*library_));
    EXPECT_EQ(stored(), "abc");
    EXPECT_EQ(count(*library_, "SELECT COUNT(*) FROM faces"), 2);
  }
}

TEST_F(FacesGenerationTest, AnotherGenerationResetsTheFacesOnce) {
  exec(*library_, "INSERT INTO derived_state (id, faces_generation) VALUES (1, 'abc')");
  set_setting(Json("ABC"));  // the same digits in another case are another generation
  ASSERT_TRUE(faces_generation_ensure(*library_));
  EXPECT_EQ(stored(), "ABC");
  EXPECT_EQ(count(*library_, "SELECT COUNT(*) FROM faces"), 0);
  EXPECT_EQ(texts(*library_, "SELECT id FROM people"), named_);
  EXPECT_EQ(status_of(*library_, asset_, "face_scan_status"), "pending");
  EXPECT_EQ(texts(*library_, "SELECT kind FROM derived_exports"), "ocr");

  // In line now: a scan's new faces survive the next ensure.
  exec(*library_, "INSERT INTO faces (id, asset_id) VALUES ('" + Uuid::new_v4().to_string() + "', '" +
                      asset_.to_string() + "')");
  ASSERT_TRUE(faces_generation_ensure(*library_));
  EXPECT_EQ(count(*library_, "SELECT COUNT(*) FROM faces"), 1);
}

TEST_F(FacesGenerationTest, ACatalogueWithoutStateJoinsTheGeneration) {
  set_setting(Json("0123456789ab"));
  ASSERT_TRUE(faces_generation_ensure(*library_));
  EXPECT_EQ(stored(), "0123456789ab");
  EXPECT_EQ(count(*library_, "SELECT COUNT(*) FROM faces"), 0);
}

TEST_F(FacesGenerationTest, ANewGenerationKeepsThisComputersFacesAndResetsTheOthers) {
  ASSERT_TRUE(faces_generation_start_new(*library_));
  const auto generation = faces_generation_read(*library_);
  ASSERT_TRUE(generation);
  EXPECT_EQ(generation->size(), 12U);
  EXPECT_EQ(generation->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(stored(), *generation);
  EXPECT_EQ(texts(*library_, "SELECT kind FROM derived_exports"), "ocr");
  EXPECT_EQ(count(*library_, "SELECT COUNT(*) FROM sync_outbox"), 1);  // the journaled setting
  ASSERT_TRUE(faces_generation_ensure(*library_));
  EXPECT_EQ(count(*library_, "SELECT COUNT(*) FROM faces"), 2);

  ASSERT_TRUE(faces_generation_start_new(*library_));
  EXPECT_NE(faces_generation_read(*library_), generation);
}

TEST_F(FacesGenerationTest, ANewGenerationThatCannotBeRecordedHereIsNotStartedAtAll) {
  exec(*library_, "CREATE TRIGGER refuse BEFORE UPDATE ON derived_state BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  ASSERT_TRUE(faces_generation_start_new(*library_));
  const auto first = faces_generation_read(*library_);
  EXPECT_FALSE(faces_generation_start_new(*library_));
  EXPECT_EQ(faces_generation_read(*library_), first);
  EXPECT_EQ(count(*library_, "SELECT COUNT(*) FROM sync_outbox"), 1) << "the refused setting is not journaled";
  exec(*library_, "DROP TRIGGER refuse");
  ASSERT_TRUE(faces_generation_ensure(*library_));
  EXPECT_EQ(count(*library_, "SELECT COUNT(*) FROM faces"), 2) << "this computer's faces stay";
}

}  // namespace
}  // namespace quillory
