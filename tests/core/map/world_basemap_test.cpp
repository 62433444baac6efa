// The world map that scripts/basemap builds (at build time, into build/basemap): a small one of
// zoom 0 to 1 opens as a pack and answers every kind of resource the map asks for offline, and
// the full one is the file whose digest and size the catalogue holds.
#include <gtest/gtest.h>

#include "core/base/json_io.h"
#include "core/map/pack.h"
#include "core/map/resolver.h"
#include "mlrt/model_store.h"
#include "tests/core/map/map_fixture.h"

namespace quillory {
namespace {

using testing::MapFixture;
using testing::text_of;

const std::filesystem::path kBuilt = std::filesystem::path(QUILLORY_BUILD_DIR) / "basemap";

class WorldBasemap : public ::testing::Test {
 protected:
  std::string resource(std::string_view path) {
    auto found = map_resource_lookup(*stores, map_resource_path_parse(path).value());
    return found ? text_of(*found) : "error: " + found.error().message();
  }

  MapFixture fixture;
  // No tile service: every answer comes from the pack.
  std::shared_ptr<MapStores> stores =
      fixture.open(kMapCacheCapacityBytes, "http://127.0.0.1:" + std::to_string(testing::LoopbackHttpServer::refused_port()));
};

TEST_F(WorldBasemap, TheSmallPackOpensAndServesStylesTileSetTilesAndGlyphsOffline) {
  ASSERT_TRUE(map_pack_open(*stores, kBuilt / "test-basemap.sqlite", file_sha256_hex(kBuilt / "test-basemap.sqlite").value()));
  for (const std::string_view style : {"styles/positron", "styles/dark"}) {
    const Json document = json_parse_strict(resource(style)).value();
    EXPECT_EQ(document["sources"]["openmaptiles"]["url"], "quillory-map://planet") << style;
    EXPECT_EQ(document["glyphs"], "quillory-map://fonts/{fontstack}/{range}.pbf") << style;
  }
  const Json tiles = json_parse_strict(resource("planet")).value();
  EXPECT_EQ(tiles["maxzoom"], 1);
  std::string tile_path = tiles["tiles"][0].get<std::string>().substr(std::string_view("quillory-map://").size());
  tile_path.replace(tile_path.find("{z}/{x}/{y}"), 11, "1/1/0");
  EXPECT_EQ(map_resource_path_parse(tile_path).value().key, "planet/1/1/0.pbf");
  // Europe and Asia: sea, borders and labels.
  const std::string tile = resource(tile_path);
  for (const std::string_view layer : {"water", "boundary", "place", "Russia"}) {
    EXPECT_NE(tile.find(layer), std::string::npos) << layer;
  }
  EXPECT_NE(resource("fonts/Noto Sans Regular/0-255.pbf").find("Noto Sans Regular"), std::string::npos);
  EXPECT_NE(resource("fonts/Noto Sans Bold/0-255.pbf").find("Noto Sans Bold"), std::string::npos);
  EXPECT_EQ(resource("planet/world-basemap/2/0/0.pbf"), "error: map resource planet/2/0/0.pbf is not available offline");
}

TEST(WorldBasemapBuild, TheBuiltPackIsTheOneTheCatalogueNames) {
  const std::filesystem::path pack = kBuilt / "world-basemap.sqlite";
  const ModelSet set = map_pack_model_set_in("unused");
  ASSERT_EQ(set.specs.size(), 1u);
  EXPECT_EQ(file_sha256_hex(pack).value(), set.specs[0].sha256)
      << "the build is not reproducible, or the digest in mlrt/model_files.tsv was not updated with the builder";
  EXPECT_EQ(std::filesystem::file_size(pack), set.specs[0].size);
}

}  // namespace
}  // namespace quillory
