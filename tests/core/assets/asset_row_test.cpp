#include "core/assets/asset_row.h"

#include <gtest/gtest.h>

#include "core/base/json_io.h"
#include "tests/core/assets/read_fixture.h"

namespace quillory {
namespace {

using testing::AssetSpec;

class AssetRows : public testing::ReadLibraryTest {
 protected:
  Result<AssetRow, LibraryError> decode(const std::string& id) {
    auto c = connection();
    auto statement = c->prepare("SELECT " + std::string(kAssetRowColumns) + " FROM assets a WHERE a.id = '" + id + "'");
    EXPECT_TRUE(statement);
    EXPECT_TRUE(*statement->step());
    auto columns = asset_row_columns(*statement);
    if (!columns) return make_unexpected(columns.error());
    return asset_row_decode(*statement, *columns);
  }
};

TEST(AssetKindParse, MatchesTheExactTextsOnly) {
  const std::pair<std::string_view, AssetKind> cases[] = {
      {"photo", AssetKind::Photo},          {"video", AssetKind::Video},   {"live_photo", AssetKind::LivePhoto},
      {"live-photo", AssetKind::LivePhoto}, {"Photo", AssetKind::Other},   {" photo", AssetKind::Other},
      {"", AssetKind::Other},               {"raw", AssetKind::Other},
  };
  for (const auto& [text, kind] : cases) EXPECT_EQ(asset_kind_parse(text), kind) << text;
  EXPECT_EQ(asset_kind_json(asset_kind_parse("live-photo")), Json("live_photo"));
}

TEST_F(AssetRows, DecodesEveryColumnAndWritesTheElevenMembersInOrder) {
  AssetSpec spec;
  spec.id = "0b6f6f2e-8d7c-4c39-9e43-1c1f5b0f9a01";
  spec.kind = "live-photo";
  spec.capture_time = -1500;
  spec.favorite = 1;
  spec.rating = 4;
  spec.width = 4294967295;
  spec.height = 4294967296;
  spec.missing_since = 9;
  insert(spec);
  add_edit(spec.id, R"({"ops":[]})");
  auto row = decode(spec.id);
  ASSERT_TRUE(row) << row.error().message();
  EXPECT_EQ(json_write_compact(asset_row_json(*row)),
            R"({"id":"0b6f6f2e-8d7c-4c39-9e43-1c1f5b0f9a01","kind":"live_photo","width":4294967295,"height":null,)"
            R"("duration_ms":null,"capture_time_unix_ms":-1500,"orientation":null,"favorite":true,"rating":4,)"
            R"("has_edits":true,"missing":true})");
}

TEST_F(AssetRows, OutOfRangeNumbersAreAbsentAndANullFavouriteIsFalse) {
  AssetSpec spec;
  spec.width = -1;
  spec.rating = -3;
  spec.favorite = std::nullopt;
  insert(spec);
  auto row = decode(spec.id);
  ASSERT_TRUE(row) << row.error().message();
  EXPECT_EQ(row->width, std::nullopt);
  EXPECT_EQ(row->rating, std::nullopt);
  EXPECT_FALSE(row->favorite);
  EXPECT_FALSE(row->has_edits);
  EXPECT_FALSE(row->missing);
}

TEST_F(AssetRows, ABadIdOrAWronglyStoredNumberFailsTheRow) {
  AssetSpec bad_id;
  bad_id.id = "not-a-uuid";
  insert(bad_id);
  auto row = decode(bad_id.id);
  ASSERT_FALSE(row);
  EXPECT_EQ(row.error().message(), "io error at : assets.id is not a UUID");

  AssetSpec text_width;
  insert(text_width);
  exec("UPDATE assets SET width = 'wide' WHERE id = '" + text_width.id + "'");
  row = decode(text_width.id);
  ASSERT_FALSE(row);
  EXPECT_EQ(row.error().kind, LibraryErrorKind::Database);
  EXPECT_EQ(row.error().message(), "database error: column width holds a text where an integer is expected");
}

TEST_F(AssetRows, AStatementWithoutARowColumnIsRefusedByName) {
  auto c = connection();
  auto statement = c->prepare("SELECT a.id, a.kind FROM assets a");
  ASSERT_TRUE(statement);
  auto columns = asset_row_columns(*statement);
  ASSERT_FALSE(columns);
  EXPECT_EQ(columns.error().message(), "database error: no result column named width");
}

}  // namespace
}  // namespace quillory
