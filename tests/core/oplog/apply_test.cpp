/*
 * Sends operations on settings, assets, edit stacks, derived markers and file paths through
 * apply_op_batch and checks the tables and counters they change. A setting is written straight
 * away, while an asset field needs its asset row and is otherwise parked in sync_pending. Paths go
 * to queues of added and removed files, where wall times decide which entry survives. The tests
 * pass stamps with counter 0 and one device, and stats_ adds up over all operations of a test.
 */
#include "core/oplog/apply.h"

#include <gtest/gtest.h>

#include <string>

#include "core/oplog/store.h"
#include "tests/core/oplog/oplog_test_db.h"

namespace quillory {
namespace {

const Uuid kDevice = *Uuid::parse("67e55044-10b1-426f-9247-bb680e5fe0c8");
const std::string kHashHex = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
const ContentHash kHash = *ContentHash::from_hex(kHashHex);

class Apply : public testing::CatalogueFixture {
 protected:
  Status<LibraryError> apply(const Op& op) {
    auto c = connection();
    return apply_op_batch(*c, op, stats_);
  }
  ApplyStats stats_;
};

TEST_F(Apply, SettingsAreWrittenAndRemovedLastWriterWins) {
  // The value is stored as compact JSON with its keys in the order they came, "b" before "a".
  ASSERT_TRUE(apply(Op{Hlc{10, 0, kDevice}, SettingKey{"k"}, OpField::Setting, Json::parse(R"({"b": 1, "a": [true]})")}));
  EXPECT_EQ(text_of("SELECT value_json FROM library_settings WHERE key = 'k'"), R"({"b":1,"a":[true]})");
  // An older change of the same key loses; delivering the newest again changes nothing.
  ASSERT_TRUE(apply(Op{Hlc{9, 0, kDevice}, SettingKey{"k"}, OpField::Setting, Json(2)}));
  // The stamp equals the stored one but the value differs, so a write would show up as 3. An equal
  // key does not win.
  ASSERT_TRUE(apply(Op{Hlc{10, 0, kDevice}, SettingKey{"k"}, OpField::Setting, Json(3)}));
  EXPECT_EQ(text_of("SELECT value_json FROM library_settings WHERE key = 'k'"), R"({"b":1,"a":[true]})");
  EXPECT_EQ(stats_.skipped, 2u);
  // An empty value removes the row, but its clock stays behind at 11, so an older write that
  // arrives late cannot bring the setting back.
  ASSERT_TRUE(apply(Op{Hlc{11, 0, kDevice}, SettingKey{"k"}, OpField::Setting, std::monostate{}}));
  EXPECT_EQ(text_of("SELECT COUNT(*) FROM library_settings"), "0");
  EXPECT_EQ(stats_.applied, 2u);
  EXPECT_TRUE(stats_.settings_changed);
  EXPECT_EQ(text_of("SELECT hlc FROM sync_field_clock WHERE entity = 'setting:k' AND field = 'setting'"),
            sort_key(Hlc{11, 0, kDevice}));
}

TEST_F(Apply, AssetFieldsWaitForTheirRow) {
  // No asset has this hash yet, so the operation counts as waiting, neither applied nor skipped.
  ASSERT_TRUE(apply(Op{Hlc{10, 0, kDevice}, AssetKey{kHash}, OpField::Favorite, true}));
  EXPECT_EQ(stats_.waiting, 1u);
  EXPECT_EQ(text_of("SELECT entity || ' ' || field FROM sync_pending"), "asset:" + kHashHex + " favorite");

  const Uuid asset = Uuid::new_v4();
  insert_asset(asset.to_string(), kHashHex);
  exec("UPDATE assets SET deleted_at = 5");  // a trashed asset is still written
  ASSERT_TRUE(apply(Op{Hlc{11, 0, kDevice}, AssetKey{kHash}, OpField::Favorite, true}));
  ASSERT_TRUE(apply(Op{Hlc{11, 0, kDevice}, AssetKey{kHash}, OpField::Rating, std::uint64_t{3}}));
  // An empty value clears deleted_at, which takes the asset out of the trash.
  ASSERT_TRUE(apply(Op{Hlc{11, 0, kDevice}, AssetKey{kHash}, OpField::DeletedAt, std::monostate{}}));
  EXPECT_EQ(text_of("SELECT favorite || ' ' || rating || ' ' || IFNULL(deleted_at, 'none') FROM assets"), "1 3 none");
  EXPECT_EQ(stats_.applied, 3u);
  EXPECT_FALSE(stats_.settings_changed);
}

TEST_F(Apply, EditStacksWriteTheirRowWithTheFormatTheyNeed) {
  const Uuid asset = Uuid::new_v4();
  insert_asset(asset.to_string(), kHashHex);
  // The wall time given here is also what ends up in updated_at.
  const auto stack = [&](std::uint64_t wall, const char* ops) {
    return apply(Op{Hlc{wall, 0, kDevice}, AssetKey{kHash}, OpField::EditStack, Json::parse(ops)});
  };
  // Operations may come as a positional array or as an object with fields left out. Both are
  // stored as objects with every field named: 5e-1 becomes 0.5, and the nine adjust values not
  // given become 0.0.
  ASSERT_TRUE(stack(10, R"({"ops": [["crop_rotate", 1, 2, 3, 4, 5e-1], {"tint": 1, "type": "adjust"}]})"));
  EXPECT_EQ(text_of("SELECT version || ' ' || stack_json || ' ' || updated_at FROM edits"),
            R"(1 {"ops":[{"type":"crop_rotate","rect_x":1,"rect_y":2,"rect_w":3,"rect_h":4,"rotation_deg":0.5},)"
            R"({"type":"adjust","exposure":0.0,"highlights":0.0,"shadows":0.0,"contrast":0.0,"brightness":0.0,)"
            R"("saturation":0.0,"vibrance":0.0,"warmth":0.0,"tint":1.0,"sharpness":0.0}]} 10)");
  // The version follows the content of the stack: crop_rotate and adjust fit version 1, while
  // masked_adjust needs 2.
  ASSERT_TRUE(stack(11, R"({"ops": [["masked_adjust", "subject", false, []]]})"));
  EXPECT_EQ(text_of("SELECT version || ' ' || updated_at FROM edits"), "2 11");
  ASSERT_TRUE(stack(12, R"({"ops": []})"));  // an empty stack is no edit
  EXPECT_EQ(text_of("SELECT COUNT(*) FROM edits"), "0");
  // This gives the row a known state, version 2 at wall time 13, for the refused stack to leave
  // untouched.
  ASSERT_TRUE(stack(13, R"({"ops": [{"type": "background_removal", "mask": "subject"}]})"));
  // A value that is no stack is skipped, and the row stays as it was.
  const auto skipped = stats_.skipped;
  ASSERT_TRUE(stack(14, R"({"ops": [{"type": "crop"}]})"));
  EXPECT_EQ(stats_.skipped, skipped + 1);
  EXPECT_EQ(text_of("SELECT version || ' ' || updated_at FROM edits"), "2 13");
  // An empty value removes the row just as an empty list of operations does.
  ASSERT_TRUE(apply(Op{Hlc{15, 0, kDevice}, AssetKey{kHash}, OpField::EditStack, std::monostate{}}));
  EXPECT_EQ(text_of("SELECT COUNT(*) FROM edits"), "0");
}

TEST_F(Apply, DerivedMarkersCountAsArtifactOps) {
  ASSERT_TRUE(apply(Op{Hlc{1, 0, kDevice}, DerivedKey{DerivedKind::Faces}, OpField::ArtifactsWritten, std::uint64_t{4}}));
  EXPECT_EQ(stats_.applied, 1u);
  // The marker is counted twice, once as applied and once as an artifact operation.
  EXPECT_EQ(stats_.artifact_ops, 1u);
}

TEST_F(Apply, AddedAndRemovedPathsAreQueued) {
  const auto added = [&](std::uint64_t wall, const char* path, const ContentHash& hash = kHash) {
    return apply(Op{Hlc{wall, 0, kDevice}, AssetKey{hash}, OpField::FileAdded, std::string(path)});
  };
  const auto removed = [&](std::uint64_t wall, const char* path, const ContentHash& hash = kHash) {
    return apply(Op{Hlc{wall, 0, kDevice}, AssetKey{hash}, OpField::FileRemoved, std::string(path)});
  };
  // A removal is queued even when no import of the path was seen before it.
  ASSERT_TRUE(removed(5, "a.jpg"));
  ASSERT_TRUE(removed(50, "b.jpg"));
  // The import at 20 is newer than the removal at 5, so that removal goes. The entry for b.jpg
  // stays, since it is another path.
  ASSERT_TRUE(added(20, "a.jpg"));  // removes the earlier removal of a.jpg
  EXPECT_EQ(text_of("SELECT group_concat(path) FROM sync_removed_paths"), "b.jpg");
  EXPECT_EQ(text_of("SELECT queued_ms FROM sync_added_paths WHERE path = 'a.jpg'"), "20");
  ASSERT_TRUE(added(25, "a.jpg"));  // already queued: keeps its first time
  EXPECT_EQ(text_of("SELECT queued_ms FROM sync_added_paths WHERE path = 'a.jpg'"), "20");
  // A removal older than the import seen for the same content writes nothing; a later one does.
  const ContentHash other = *ContentHash::from_hex(std::string(64, 'f'));
  // A second hash keeps the imports of kHash at 20 and 25 out of this comparison.
  ASSERT_TRUE(added(40, "d.jpg", other));
  // The paths differ, so the match is by content: 30 is before the import at 40 and is dropped,
  // while 45 is after it and is queued.
  ASSERT_TRUE(removed(30, "c.jpg", other));
  EXPECT_EQ(text_of("SELECT COUNT(*) FROM sync_removed_paths WHERE path = 'c.jpg'"), "0");
  ASSERT_TRUE(removed(45, "c.jpg", other));
  EXPECT_EQ(text_of("SELECT removed_ms FROM sync_removed_paths WHERE path = 'c.jpg'"), "45");
}

}  // namespace
}  // namespace quillory
