#include "core/thumbnails/cache/thumb_path.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

const std::string kHash(64, 'a');

TEST(ThumbUrlPathDecode, DecodesEscapesAndReplacesInvalidUtf8) {
  EXPECT_EQ(thumb_url_path_decode("%2Fhome%2Fa%20b%2fc"), "/home/a b/c");
  EXPECT_EQ(thumb_url_path_decode("100%zz%4"), "100%zz%4");
  EXPECT_EQ(thumb_url_path_decode("x%FFy"), "x\xEF\xBF\xBDy");
  EXPECT_EQ(thumb_url_path_decode("x.webp%00.jpg"), std::nullopt);
}

TEST(ThumbPathRelative, ServesOnlyPlainWebpNamesBelowThumbnailsAndFaces) {
  const std::filesystem::path root = "/lib";
  struct Case {
    std::string path;
    std::optional<std::string> relative;
  };
  const Case cases[] = {
      {"/lib/.quillory/thumbnails/aa/" + kHash + ".512.webp", "thumbnails/aa/" + kHash + ".512.webp"},
      {"/lib/.quillory/faces/aa/x.webp", "faces/aa/x.webp"},
      {"/lib//.quillory/./thumbnails\\aa//b.webp", "thumbnails/aa/b.webp"},
      {"/lib/.quillory/thumbnails/aa/b.jpg", std::nullopt},
      {"/lib/.quillory/proxies/aa/b.webp", std::nullopt},
      {"/lib/.quillory/thumbnails/../proxies/b.webp", std::nullopt},
      {"/lib/.quillory/thumbnails/.hidden.webp", std::nullopt},
      {"/lib/x/../.quillory/thumbnails/b.webp", std::nullopt},
      {"/other/.quillory/thumbnails/b.webp", std::nullopt},
      {"/library/.quillory/thumbnails/b.webp", std::nullopt},
      {"lib/.quillory/thumbnails/b.webp", std::nullopt},
      {"/lib/.quillory/thumbnails.webp", std::nullopt},
      {"/lib/thumbnails/b.webp", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(thumb_path_relative(root, c.path), c.relative) << c.path;
  EXPECT_EQ(thumb_path_relative("/lib/", "/lib/.quillory/faces/x.webp"), "faces/x.webp");
}

TEST(ThumbPathParse, ReadsHashAndSizeOfAThumbnailName) {
  const auto key = thumb_path_parse("thumbnails/zz/" + kHash + ".512.webp");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->content_hash.to_hex(), kHash);
  EXPECT_EQ(key->size, 512u);
  EXPECT_EQ(thumb_path_parse("thumbnails/aa/" + std::string(64, 'A') + ".256.webp")->size, 256u);
  for (const std::string& refused :
       {"thumbnails/aa/" + kHash.substr(1) + ".512.webp", "faces/aa/" + kHash + ".512.webp",
        "thumbnails/" + kHash + ".512.webp", "thumbnails/a/b/" + kHash + ".512.webp",
        "thumbnails/aa/" + kHash + ".webp", "thumbnails/aa/" + kHash + ".-1.webp",
        "thumbnails/aa/" + kHash + ".4294967296.webp", "thumbnails/aa/" + kHash + ".512.png"}) {
    EXPECT_FALSE(thumb_path_parse(refused)) << refused;
  }
}

}  // namespace
}  // namespace quillory
