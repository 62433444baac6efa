#include "core/assets/asset_mutations.h"

#include <gtest/gtest.h>

#include "tests/core/assets/read_fixture.h"

namespace quillory {
namespace {

class EditStacks : public testing::ReadLibraryTest {
 protected:
  std::int64_t journaled() { return count("SELECT COUNT(*) FROM sync_outbox WHERE op_json LIKE '%edit_stack%'"); }
};

TEST_F(EditStacks, ASavedStackLoadsBackAndAnEmptyOneRemovesIt) {
  const std::string id = dated(1);
  EditStack stack;
  Adjust brighter;
  brighter.exposure = 0.5F;
  stack.ops.push_back(brighter);
  ASSERT_TRUE(edit_stack_save(library(), uuid(id), stack));
  auto loaded = edit_stack_load(library(), uuid(id));
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(*loaded, stack);
  EXPECT_EQ(journaled(), 1);

  ASSERT_TRUE(edit_stack_save(library(), uuid(id), EditStack{}));
  loaded = edit_stack_load(library(), uuid(id));
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(*loaded);
  EXPECT_EQ(count("SELECT COUNT(*) FROM edits"), 0);
  EXPECT_EQ(journaled(), 2);
}

TEST_F(EditStacks, AnUnknownAssetJournalsNothingAndAMalformedStackSaysSo) {
  EditStack stack;
  stack.ops.push_back(Adjust{});
  const Uuid unknown = Uuid::new_v4();
  const auto refused = edit_stack_save(library(), unknown, stack);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "asset " + unknown.to_string() + " not found");
  EXPECT_EQ(journaled(), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM edits"), 0);

  const std::string id = dated(1);
  add_edit(id, "{not json");
  auto loaded = edit_stack_load(library(), uuid(id));
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().message().rfind("stored edit stack JSON is malformed: edit stack JSON is malformed: ", 0), 0u)
      << loaded.error().message();
}

}  // namespace
}  // namespace quillory
