#include "core/assets/asset_view.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/base/json_io.h"
#include "core/base/path_text.h"
#include "core/assets/geo_points.h"
#include "tests/core/assets/read_fixture.h"

namespace quillory {
namespace {

using testing::AssetSpec;

class AssetViews : public testing::ReadLibraryTest {
 protected:
  AssetView view_of(const std::string& id) {
    auto view = asset_view_load(library(), uuid(id));
    EXPECT_TRUE(view && *view) << (view ? "no asset" : view.error().message());
    return (view && *view) ? **view : AssetView{};
  }
  void set_exif(const std::string& id, std::string_view json) {
    auto c = connection();
    auto statement = c->prepare("INSERT OR REPLACE INTO exif (asset_id, json) VALUES (?1, ?2)");
    ASSERT_TRUE(statement);
    ASSERT_TRUE(statement->bind_text(1, id));
    ASSERT_TRUE(statement->bind_text(2, json));
    ASSERT_TRUE(statement->run());
  }
};

TEST_F(AssetViews, AnUnknownIdIsNoneAndATrashedAssetIsFound) {
  auto none = asset_view_load(library(), Uuid::new_v4());
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);

  AssetSpec spec;
  spec.id = "00000000-0000-4000-8000-00000000000a";
  spec.original_path = "2024/05/a.jpg";
  spec.deleted_at = 77;
  spec.missing_since = 88;
  spec.size_bytes = -1;
  spec.width = 70000;
  spec.height = -1;
  spec.latitude = 48.5;
  spec.longitude = 2.25;
  insert(spec);
  add_thumb(spec.id, 512);
  EXPECT_EQ(json_write_compact(asset_view_json(view_of(spec.id))),
            R"({"id":"00000000-0000-4000-8000-00000000000a","kind":"photo","original_path":")" +
                path_text(root() / "2024" / "05" / "a.jpg") +
                R"(","filename":"a.jpg","mime_type":null,"size_bytes":null,"width":70000,"height":null,)"
                R"("duration_ms":null,"capture_time_unix_ms":null,"orientation":null,"favorite":false,"rating":null,)"
                R"("latitude":48.5,"longitude":2.25,"place":null,"imported_at_unix_ms":1,"deleted_at_unix_ms":77,)"
                R"("has_thumbs":true,"has_edits":false,"missing_since_unix_ms":88,"raw_data_damaged":false,"exif":{}})");
}

TEST_F(AssetViews, ExifIsAnObjectWithItsNamesSortedAtEveryLevel) {
  const std::string id = dated(1);
  const std::pair<std::string, std::string> cases[] = {
      {"[]", "{}"},
      {"not json", "{}"},
      {"42", "{}"},
      {R"({"b":1,"a":{"z":true,"m":[{"y":1,"x":2}]}})", R"({"a":{"m":[{"x":2,"y":1}],"z":true},"b":1})"},
  };
  for (const auto& [stored, shown] : cases) {
    set_exif(id, stored);
    EXPECT_EQ(json_write_compact(view_of(id).exif), shown) << stored;
  }
}

// Texts written by other computers' programs may hold bytes that are not UTF-8: the answer keeps
// the rest of the text and can always be written as JSON.
TEST_F(AssetViews, TextsThatAreNotUtf8AreMendedWithoutLosingTheRest) {
  AssetSpec spec;
  spec.filename = "caf\xE9.jpg";
  insert(spec);
  set_exif(spec.id, "{\"Make\":\"Can\xFFon\",\"Model\":\"R5\"}");
  const AssetView view = view_of(spec.id);
  EXPECT_EQ(view.filename, "caf\xEF\xBF\xBD.jpg");
  EXPECT_EQ(json_write_compact(view.exif), "{\"Make\":\"Can\xEF\xBF\xBDon\",\"Model\":\"R5\"}");
  EXPECT_NO_THROW((void)asset_view_json(view).dump());
}

TEST_F(AssetViews, GeoPointsAreTheLocatedLiveAssetsInGridOrder) {
  AssetSpec undated;
  undated.latitude = 1;
  undated.longitude = 2;
  insert(undated);
  AssetSpec newer;
  newer.capture_time = 20;
  newer.latitude = 3;
  newer.longitude = 4;
  newer.missing_since = 5;
  insert(newer);
  AssetSpec half;
  half.capture_time = 30;
  half.latitude = 5;
  insert(half);
  AssetSpec trashed = newer;
  trashed.id = Uuid::new_v4().to_string();
  trashed.deleted_at = 1;
  insert(trashed);
  AssetSpec newest = newer;
  newest.id = Uuid::new_v4().to_string();
  newest.capture_time = 40;
  insert(newest);
  AssetSpec undated_too = undated;
  undated_too.id = Uuid::new_v4().to_string();
  insert(undated_too);
  const auto [first_undated, second_undated] = std::minmax(undated.id, undated_too.id);
  auto points = geo_points_load(library());
  ASSERT_TRUE(points);
  EXPECT_EQ(*points, (std::vector<GeoPoint>{{uuid(newest.id), 3, 4},
                                            {uuid(newer.id), 3, 4},
                                            {uuid(first_undated), 1, 2},
                                            {uuid(second_undated), 1, 2}}));
  EXPECT_EQ(json_write_compact(geo_points_json({{uuid(newer.id), 3, 4}})),
            R"([{"asset_id":")" + newer.id + R"(","latitude":3.0,"longitude":4.0}])");
}

}  // namespace
}  // namespace quillory
