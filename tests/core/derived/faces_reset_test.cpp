#include <gtest/gtest.h>

#include "core/derived/generation.h"
#include "core/text_index/text_index.h"
#include "tests/core/assets/open_library_fixture.h"

namespace quillory {
namespace {

using testing::hash_of;

using AllFacesReset = testing::OpenLibraryTest;

// The one reset of the rescans and of a new faces generation: which photos are analysed again.
TEST_F(AllFacesReset, EveryPhotoThatLosesItsFacesIsPendingAgain) {
  const struct {
    const char* status;
    bool trashed;
    const char* after;
  } cases[] = {
      {"scanned", false, "pending"},          {"processing_failed", false, "pending"},
      {"decode_failed", false, "decode_failed"}, {"pending", false, "pending"},
      {"scanned", true, "pending"},           {"decode_failed", true, "decode_failed"},
  };
  std::vector<std::string> ids;
  std::uint8_t seed = 1;
  for (const auto& c : cases) {
    ++seed;
    const std::string id = add_asset(hash_of(seed), "p" + std::to_string(seed) + ".jpg");
    exec("UPDATE assets SET face_scan_status = '" + std::string(c.status) + "', deleted_at = " +
         (c.trashed ? "5" : "NULL") + " WHERE id = '" + id + "'");
    add_face(id, Uuid::new_v4());
    ids.push_back(id);
  }
  {
    auto c = connection();
    ASSERT_TRUE(faces_reset(*c));
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM faces"), 0);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(texts("SELECT face_scan_status FROM assets WHERE id = '" + ids[i] + "'"),
              std::vector<std::string>{cases[i].after})
        << cases[i].status << (cases[i].trashed ? " in the trash" : "");
  }
}

// The search text names the people of a photo's faces: the faces that go take their names out
// of it, for the people who stay as much as for those who go.
TEST_F(AllFacesReset, PhotosThatLoseTheirFacesLoseTheirPeoplesNamesInTheSearchText) {
  const std::string photo = add_asset(hash_of(1), "a.jpg");
  const std::string kept_photo = add_asset(hash_of(2), "b.jpg");
  const std::string named = Uuid::new_v4().to_string();
  exec("INSERT INTO people (id, name, created_at, updated_at) VALUES ('" + named + "', 'Alice', 1, 1)");
  exec("INSERT INTO sync_field_clock (entity, field, hlc) VALUES ('person:" + named + "', 'person_name', '1')");
  exec("INSERT INTO faces (id, asset_id, person_id) VALUES ('gone', '" + photo + "', '" + named + "'), ('kept', '" +
       kept_photo + "', '" + named + "')");
  for (const std::string& id : {photo, kept_photo}) {
    auto c = connection();
    ASSERT_TRUE(fts_row_upsert(*c, *Uuid::parse(id), FtsTexts{"a.jpg", std::nullopt, "", "Alice", "", ""}));
  }
  {
    auto c = connection();
    ASSERT_TRUE(faces_reset(*c, "SELECT 'kept'"));
  }
  EXPECT_EQ(texts("SELECT id FROM people"), std::vector<std::string>{named});
  EXPECT_EQ(texts("SELECT person_names FROM assets_fts_map WHERE asset_id = '" + photo + "'"),
            std::vector<std::string>{""});
  EXPECT_EQ(texts("SELECT person_names FROM assets_fts_map WHERE asset_id = '" + kept_photo + "'"),
            std::vector<std::string>{"Alice"});
  EXPECT_EQ(texts("SELECT face_scan_status FROM assets WHERE id = '" + photo + "'"), std::vector<std::string>{"pending"});
  EXPECT_EQ(texts("SELECT face_scan_status FROM assets WHERE id = '" + kept_photo + "'"),
            std::vector<std::string>{"scanned"});
}

}  // namespace
}  // namespace quillory
