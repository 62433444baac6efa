/*
 * Checks the interface files compiled into the program, from the lookup of a path to the
 * decompressed bytes. A path is looked up either strictly, where an unknown one gives null, or as
 * a page, where it falls back to index.html. The entry found holds Brotli data and the size it
 * must unpack to, and decompression fails when the two disagree. The index page is also compared
 * with the interface build on disk, so that build must be present when the tests run.
 */
#include "app/shell/embedded_assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace quillory {
namespace {

// The interface build that the table was made from. Not found through __FILE__, which the
// compiler cache makes relative to the build folder.
std::filesystem::path built_file(std::string_view path) {
  // The leading slash has to go: joining an absolute path with "/" would discard the source folder
  // in front of it.
  return std::filesystem::path(QUILLORY_SOURCE_DIR) / "frontend" / "build" / std::filesystem::path(path).relative_path();
}

std::string read_all(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(EmbeddedAssets, IndexHtmlDecompressesToTheBuiltBytes) {
  const EmbeddedAsset* index = find_embedded_asset("/index.html");
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->content_type, "text/html");
  ASSERT_EQ(index->script_hashes.size(), 1u) << "the page starts from one inline script";
  EXPECT_TRUE(index->script_hashes[0].starts_with("sha256-"));

  const auto bytes = decompress_embedded_asset(*index);
  ASSERT_TRUE(bytes.has_value()) << bytes.error().message();
  const std::string text(bytes->begin(), bytes->end());
  EXPECT_NE(text.find("<title>Quillory</title>"), std::string::npos);

  const auto built = built_file("/index.html");
  ASSERT_TRUE(std::filesystem::exists(built)) << "no interface build at " << built;
  EXPECT_EQ(text, read_all(built));
}

TEST(EmbeddedAssets, EveryFileDecompressesToItsSizeAndTheTableIsSorted) {
  const auto table = embedded_asset_table();
  ASSERT_FALSE(table.empty());
  for (std::size_t i = 0; i < table.size(); ++i) {
    const EmbeddedAsset& asset = table[i];
    EXPECT_TRUE(asset.path.starts_with("/")) << asset.path;
    if (i > 0) {
      // Strictly less, so a path that appears twice fails as well as one out of order.
      EXPECT_LT(table[i - 1].path, asset.path);
    }
    const auto bytes = decompress_embedded_asset(asset);
    ASSERT_TRUE(bytes.has_value()) << asset.path;
    EXPECT_EQ(bytes->size(), asset.size) << asset.path;
  }
  const EmbeddedAsset* version = find_embedded_asset("/_app/version.json");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->content_type, "application/json");
  const EmbeddedAsset* icon = find_embedded_asset("/favicon.svg");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->content_type, "image/svg+xml");
}

TEST(EmbeddedAssets, PagePathsOutsideTheTableGetIndexHtml) {
  // "/splash" is a page address without a file of its own, so it gets the index page here and null
  // from the strict lookup below.
  EXPECT_EQ(embedded_page("/splash").path, "/index.html");
  EXPECT_EQ(embedded_page("/").path, "/index.html");
  EXPECT_EQ(embedded_page("/favicon.svg").path, "/favicon.svg");
  EXPECT_EQ(find_embedded_asset("/splash"), nullptr);
  EXPECT_EQ(find_embedded_asset("/index.htm"), nullptr);
}

TEST(EmbeddedAssets, DamagedContentIsAnErrorNotAShortFile) {
  const EmbeddedAsset* index = find_embedded_asset("/index.html");
  ASSERT_NE(index, nullptr);
  EmbeddedAsset truncated = *index;
  // Only the copy's view of the data is shortened. The table entry stays whole for the other
  // tests.
  truncated.brotli = truncated.brotli.first(truncated.brotli.size() / 2);
  const auto cut = decompress_embedded_asset(truncated);
  ASSERT_FALSE(cut.has_value());
  EXPECT_EQ(cut.error().message(), "the embedded interface file /index.html is damaged");

  EmbeddedAsset longer = *index;
  longer.size -= 1;  // the stream holds more than the table says
  EXPECT_FALSE(decompress_embedded_asset(longer).has_value());
}

TEST(EmbeddedAssets, AcceptEncodingAdmitsBrotli) {
  // A weight of 0 in any spelling refuses. An entry that names br outranks the star, so "br;q=0,
  // *" is a no although the star would admit it. Names match whole and in any case, so "BR" counts
  // and "bro" does not.
  const std::pair<std::string_view, bool> cases[] = {
      {"gzip, deflate, br", true},  {"BR", true},          {"br;q=0", false},   {"br; q=0.000", false},
      {"gzip, br;q=0.2", true},     {"gzip", false},       {"", false},         {"*", true},
      {"*;q=0", false},             {"br;q=0, *", false},  {"bro", false},      {"identity, *;q=0.5", true},
  };
  for (const auto& [header, expected] : cases) EXPECT_EQ(accepts_brotli(header), expected) << header;
}

}  // namespace
}  // namespace quillory
