// The tile service's base address: by default the public service, whose published style
// documents (kept as fixtures) name only addresses that the interface turns into map paths and
// that the program then asks the service for exactly as published.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/commands/map_commands.h"
#include "core/base/json_io.h"
#include "core/base/percent_encoding.h"
#include "core/map/resource_path.h"
#include "core/map/upstream.h"
#include "tests/support/scoped_env.h"

namespace quillory {
namespace {

const std::filesystem::path kFixtures = std::filesystem::path(QUILLORY_SOURCE_DIR) / ".." / "shared" / "fixtures" / "map";

Json fixture(const std::string& name) {
  std::ifstream in(kFixtures / name);
  EXPECT_TRUE(in) << "missing fixture " << (kFixtures / name);
  std::stringstream text;
  text << in.rdbuf();
  return json_parse_strict(text.str()).value();
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Every address the renderer asks for from a style: its sources' tile sets and tiles, glyph
// ranges for each font it names (escaped as the renderer escapes them) and the sprite files.
std::vector<std::string> addresses_of(const Json& style) {
  std::vector<std::string> addresses;
  for (const auto& [name, source] : style["sources"].items()) {
    if (source.contains("url")) addresses.push_back(source["url"]);
    for (const Json& tiles : source.value("tiles", Json::array())) {
      std::string tile = tiles.get<std::string>();
      replace_all(tile, "{z}/{x}/{y}", "3/4/2");
      addresses.push_back(tile);
    }
  }
  for (const Json& layer : style["layers"]) {
    if (!layer.contains("layout") || !layer["layout"].contains("text-font")) continue;
    for (const Json& font : layer["layout"]["text-font"]) {
      std::string glyphs = style["glyphs"];
      std::string escaped = font.get<std::string>();
      replace_all(escaped, " ", "%20");
      replace_all(glyphs, "{fontstack}", escaped);
      replace_all(glyphs, "{range}", "0-255");
      addresses.push_back(glyphs);
    }
  }
  const std::string sprite = style["sprite"];
  for (const char* file : {".json", ".png", "@2x.json", "@2x.png"}) addresses.push_back(sprite + file);
  return addresses;
}

TEST(MapUpstreamBase, DefaultsToThePublicServiceAndFollowsTheOverride) {
  testing::ScopedEnv env;
  env.set("QUILLORY_MAP_TILES_URL", std::nullopt);
  EXPECT_EQ(map_upstream_base(), "https://tiles.openfreemap.org");
  env.set("QUILLORY_MAP_TILES_URL", "http://127.0.0.1:9/");
  EXPECT_EQ(map_upstream_base(), "http://127.0.0.1:9/");
  const MapState state(MapPaths{}, MapStoresOptions{map_upstream_base(), {}, kMapCacheCapacityBytes});
  EXPECT_EQ(state.upstream_base(), "http://127.0.0.1:9") << "what the interface matches has no trailing slash";
}

TEST(MapUpstreamBase, EveryAddressOfThePublishedStylesRoundTripsThroughAMapPath) {
  testing::ScopedEnv env;
  env.set("QUILLORY_MAP_TILES_URL", std::nullopt);
  const std::string base = map_upstream_base() + "/";
  for (const char* name : {"openfreemap-positron.json", "openfreemap-dark.json"}) {
    const std::vector<std::string> addresses = addresses_of(fixture(name));
    EXPECT_GE(addresses.size(), 7u) << name;
    for (const std::string& address : addresses) {
      // The interface's rewrite: the rest after the base, its escapes undone.
      ASSERT_TRUE(address.starts_with(base)) << name << ": " << address;
      const std::string path = percent_decode(address.substr(base.size())).value();
      ASSERT_TRUE(map_resource_path_parse(path)) << address;
      EXPECT_EQ(upstream_url(map_upstream_base(), path), address) << "the program asks for what was published";
    }
  }
}

}  // namespace
}  // namespace quillory
