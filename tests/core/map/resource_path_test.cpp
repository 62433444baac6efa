#include <gtest/gtest.h>

#include "core/map/resource_path.h"

namespace quillory {
namespace {

TEST(MapResourcePath, RefusalsNameTheFirstRuleThatFails) {
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {"", "empty"},
      {std::string(513, 'a'), "too long"},
      {"/styles/dark?x", "absolute"},
      {"a/../b?x", "backslash, query or fragment"},
      {"fonts/a#b", "backslash, query or fragment"},
      {"a\\b", "backslash, query or fragment"},
      {"a/../b", "parent segment"},
      {"..", "parent segment"},
      {"planet/a/..", "parent segment"},
  };
  for (const auto& c : cases) {
    const auto parsed = map_resource_path_parse(c.path);
    ASSERT_FALSE(parsed) << c.path;
    EXPECT_EQ(parsed.error().message(), "invalid map resource path: " + c.reason) << c.path;
    EXPECT_EQ(parsed.error().code(), "invalid_path");
  }
}

TEST(MapResourcePath, KeysDropOnlyTheVersionOfFivePieceTilePaths) {
  const struct {
    std::string path;
    std::string key;
    bool offline_first;
  } cases[] = {
      {std::string(512, 'a'), std::string(512, 'a'), true},
      {"planet/a/5/10/12", "planet/5/10/12", true},
      {"planet/5/10/12", "planet/5/10/12", true},
      {"planet/a/5/10/12/13", "planet/a/5/10/12/13", true},
      {"pluto/a/5/10/12", "pluto/a/5/10/12", true},
      {"planet", "planet", false},
      {"planetx", "planetx", true},
      {"styles/dark", "styles/dark", false},
      {"styles", "styles", true},
      {"fonts/Noto Sans Regular/0-255.pbf", "fonts/Noto Sans Regular/0-255.pbf", true},
      {"a/.../b", "a/.../b", true},
      {"a//b", "a//b", true},
  };
  for (const auto& c : cases) {
    const auto parsed = map_resource_path_parse(c.path);
    ASSERT_TRUE(parsed) << c.path;
    EXPECT_EQ(parsed->key, c.key);
    EXPECT_EQ(parsed->path, c.path);
    EXPECT_EQ(parsed->offline_first, c.offline_first) << c.path;
  }
}

TEST(MapError, MessagesNameTheKeyAndCorruptIsAStorageFault) {
  const auto path = map_resource_path_parse("planet/b/3/4/5").value();
  EXPECT_EQ(MapError::unavailable(path.key).message(), "map resource planet/3/4/5 is not available offline");
  EXPECT_EQ(MapError::unavailable(path.key).code(), "unavailable");
  const MapError corrupt = MapError::corrupt(path.key, "incorrect header check");
  EXPECT_EQ(corrupt.message(), "map resource planet/3/4/5 is corrupt: incorrect header check");
  EXPECT_EQ(corrupt.code(), "storage");
  EXPECT_EQ(MapError::storage("disk I/O error").message(), "map storage: disk I/O error");
}

}  // namespace
}  // namespace quillory
