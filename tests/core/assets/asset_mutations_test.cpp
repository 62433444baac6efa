#include "core/assets/asset_mutations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/core/assets/open_library_fixture.h"

namespace quillory {
namespace {

using ::testing::HasSubstr;
using testing::hash_of;

class AssetMutations : public testing::OpenLibraryTest {
 protected:
  std::vector<std::string> outbox() { return texts("SELECT op_json FROM sync_outbox ORDER BY id"); }
};

TEST_F(AssetMutations, FavouriteWritesTheRowAndJournalsEvenWhenUnchanged) {
  const std::string id = add_asset(hash_of(1), "a.jpg");
  ASSERT_TRUE(asset_set_favorite(library(), *Uuid::parse(id), true));
  ASSERT_TRUE(asset_set_favorite(library(), *Uuid::parse(id), true));
  EXPECT_EQ(count("SELECT favorite FROM assets"), 1);
  const auto ops = outbox();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_THAT(ops[1], HasSubstr("\"field\":\"favorite\",\"value\":true"));
}

TEST_F(AssetMutations, TrashStampsOneTimeForAllAndRestoreClearsIt) {
  const std::string a = add_asset(hash_of(1), "a.jpg");
  const std::string b = add_asset(hash_of(2), "b.jpg");
  const std::vector<Uuid> ids{*Uuid::parse(a), *Uuid::parse(b)};
  EXPECT_FALSE(assets_soft_delete(library(), std::vector<Uuid>{ids[0], Uuid::new_v4(), ids[1]}));
  EXPECT_EQ(outbox().size(), 0u) << "an unknown id changes nothing of the call";
  ASSERT_TRUE(assets_soft_delete(library(), ids));
  EXPECT_EQ(texts("SELECT deleted_at FROM assets ORDER BY id"),
            (std::vector<std::string>(2, std::to_string(kStart))));
  EXPECT_EQ(outbox().size(), 2u);

  clock_->advance(1000);
  ASSERT_TRUE(assets_soft_delete(library(), std::vector<Uuid>{*Uuid::parse(a)}));
  EXPECT_EQ(count("SELECT deleted_at FROM assets WHERE id = '" + a + "'"), kStart + 1000);

  ASSERT_TRUE(assets_restore(library(), ids));
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets WHERE deleted_at IS NULL"), 2);
  EXPECT_THAT(outbox().back(), HasSubstr("\"field\":\"deleted_at\",\"value\":null"));
  ASSERT_TRUE(assets_restore(library(), std::vector<Uuid>{}));
  EXPECT_EQ(outbox().size(), 5u);
}

}  // namespace
}  // namespace quillory
