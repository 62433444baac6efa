#include "core/assets/asset_faces_delete.h"

#include <gtest/gtest.h>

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
    ASSERT_TRUE(all_faces_reset(*c));
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM faces"), 0);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(texts("SELECT face_scan_status FROM assets WHERE id = '" + ids[i] + "'"),
              std::vector<std::string>{cases[i].after})
        << cases[i].status << (cases[i].trashed ? " in the trash" : "");
  }
}

}  // namespace
}  // namespace quillory
