// Tags follow the labels' vectors: tags that other vectors made are cleared and their assets
// tagged again; and with the stand-in table of this test program tagging is available.
#include "core/tags/tag_availability.h"

#include <gtest/gtest.h>

#include "core/derived/tag_vectors.h"
#include "core/tags/label_vectors.h"

#include "tests/core/assets/open_library_fixture.h"

namespace quillory {
namespace {

class TagVectors : public testing::OpenLibraryTest {
 protected:
  std::string asset(std::string_view status) {
    const std::string id = Uuid::new_v4().to_string();
    exec("INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at, tag_status) VALUES ('" +
         id + "', 'photo', 'o/" + id + "', x'" + testing::hash_of(++assets_).to_hex() + "', 'f', 1, '" +
         std::string(status) + "')");
    return id;
  }
  std::uint32_t follow(const std::string& version) {
    auto reset = tags_follow_vectors(library(), version);
    EXPECT_TRUE(reset) << reset.error().message();
    return reset.value_or(99);
  }
  int assets_ = 0;
};

TEST_F(TagVectors, TagsOfOtherVectorsAreClearedAndTheirAssetsWaitAgainOncePerVersion) {
  const std::string tagged = asset("tagged");
  const std::string failed = asset("decode_failed");
  const std::string waiting = asset("pending");
  exec("INSERT INTO asset_tags (asset_id, label_id, probability) VALUES ('" + tagged + "', 'dog', 0.9)");
  exec("INSERT INTO derived_exports (kind, asset_hash) VALUES ('tags', x'" + testing::hash_of(1).to_hex() +
       "'), ('faces', x'" + testing::hash_of(1).to_hex() + "')");
  // Tags of vectors of unknown version (made before versions were kept) are not trusted; the new
  // ones will be offered to the share again.
  EXPECT_EQ(follow("v2"), 1u);
  EXPECT_EQ(texts("SELECT kind FROM derived_exports"), std::vector<std::string>{"faces"});
  EXPECT_EQ(texts("SELECT tag_status FROM assets WHERE id = '" + tagged + "'"), (std::vector<std::string>{"pending"}));
  EXPECT_EQ(texts("SELECT tag_status FROM assets WHERE id = '" + failed + "'"),
            (std::vector<std::string>{"decode_failed"}));
  EXPECT_EQ(texts("SELECT label_id FROM asset_tags"), std::vector<std::string>{});
  EXPECT_EQ(device_setting_get(*library().device_settings, kTagVectorsSetting), Json("v2"));

  // The same vectors again: what they tagged stays.
  exec("UPDATE assets SET tag_status = 'tagged' WHERE id = '" + waiting + "'");
  exec("INSERT INTO asset_tags (asset_id, label_id, probability) VALUES ('" + waiting + "', 'cat', 0.8)");
  EXPECT_EQ(follow("v2"), 0u);
  EXPECT_EQ(texts("SELECT label_id FROM asset_tags"), (std::vector<std::string>{"cat"}));
  // Other vectors: tagged again.
  EXPECT_EQ(follow("v3"), 1u);
  EXPECT_EQ(texts("SELECT count(*) FROM assets WHERE tag_status = 'pending'"), (std::vector<std::string>{"2"}));
}

TEST(TagAvailability, TheStandInTableOfTheTestsMakesTaggingAvailable) {
  EXPECT_EQ(tag_unavailable_reason(), std::nullopt);
  EXPECT_EQ(tag_vectors_version().size(), 64u);
}

}  // namespace
}  // namespace quillory
