#include "core/thumbnails/make/thumb_protocol.h"

#include <gtest/gtest.h>
#include <webp/decode.h>

#include <fstream>
#include <functional>
#include <map>

#include "core/compute/task.h"
#include "core/library/library_paths.h"
#include "core/thumbnails/make/thumb_make.h"
#include "platform/files.h"
#include "tests/support/filled_hash.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::hash_of;

class FakeAssets final : public ThumbAssets {
 public:
  struct Asset {
    Uuid id;
    Result<ThumbDecodeSource, std::string> source;
  };
  std::map<ContentHash, Asset> assets;
  bool lookup_fails = false;
  // Runs when the rebuild asks for the source, after the thumbnail was looked for.
  std::function<void()> while_rebuilding;

  Result<std::optional<Uuid>, std::string> asset_for_hash(const ContentHash& hash) const override {
    if (lookup_fails) return make_unexpected(std::string("database error: disk I/O error"));
    auto found = assets.find(hash);
    if (found == assets.end()) return std::optional<Uuid>();
    return std::optional<Uuid>(found->second.id);
  }
  Result<ThumbDecodeSource, std::string> decode_source(const Uuid& id) const override {
    if (while_rebuilding) while_rebuilding();
    for (const auto& [hash, asset] : assets) {
      if (asset.id == id) return asset.source;
    }
    return make_unexpected("asset " + id.to_string() + " not found");
  }
};

DecodedImage gradient(std::uint32_t width, std::uint32_t height) {
  DecodedImage image{std::vector<std::uint8_t>(std::size_t{width} * height * 4, 255), width, height};
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) image.pixels[i] = static_cast<std::uint8_t>(i / 4 % 256);
  return image;
}

class ThumbProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root() / ".quillory");
    assets_ = std::make_shared<FakeAssets>();
  }
  std::filesystem::path root() const { return dir_ / "lib"; }
  ThumbLibrary library() {
    return ThumbLibrary{root(), thumb_store_new(root(), dir_ / "cache", 2'000'000'000, false), assets_};
  }
  ThumbResponse get(const std::filesystem::path& path, std::optional<ThumbLibrary> lib) {
    auto answer = block_on(thumb_protocol_handle(path.string(), std::move(lib)));
    if (!answer) ADD_FAILURE() << answer.error().text();
    return answer ? *answer : ThumbResponse{};
  }
  std::filesystem::path thumb_path(std::uint8_t byte, std::uint32_t size = 512) {
    return thumb_file_path(root(), hash_of(byte), size);
  }
  // A 1000 x 500 WebP original catalogued under hash_of(byte).
  Uuid add_photo(std::uint8_t byte, std::uint32_t orientation = 1) {
    auto bytes = thumb_webp_encode(gradient(1000, 500));
    const auto source = root() / ("photo" + std::to_string(byte) + ".webp");
    EXPECT_TRUE(platform::write_file_synced(source, platform::bytes_view(*bytes)));
    const Uuid id = Uuid::new_v4();
    assets_->assets.emplace(hash_of(byte), FakeAssets::Asset{id, ThumbDecodeSource{source, orientation}});
    return id;
  }

  testing::TempDir dir_;
  std::shared_ptr<FakeAssets> assets_;
};

void expect_refused(const ThumbResponse& response, unsigned status) {
  EXPECT_EQ(response.status, status);
  EXPECT_EQ(response.header_name, "Cache-Control");
  EXPECT_EQ(response.header_value, "no-store");
  EXPECT_TRUE(response.body.empty());
}

TEST_F(ThumbProtocol, ServesAThumbnailOrFaceCropThatIsThere) {
  for (const auto& path : {thumb_path(1), root() / ".quillory" / "faces" / "ab" / "face.webp"}) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "RIFFwebp";
    const ThumbResponse response = get(path, library());
    EXPECT_EQ(response.status, 200u);
    EXPECT_EQ(response.header_name, "Content-Type");
    EXPECT_EQ(response.header_value, "image/webp");
    EXPECT_EQ(response.body, "RIFFwebp");
  }
}

TEST_F(ThumbProtocol, RefusesPathsOutsideThumbnailsAndFacesAndDecodesEscapes) {
  auto jpg = thumb_path(1);
  jpg.replace_extension(".jpg");
  for (const std::filesystem::path& path :
       {jpg, root() / ".quillory" / "proxies" / "ab" / "x.webp", dir_ / "elsewhere" / "x.webp",
        root() / ".quillory" / "thumbnails" / ".." / "library.json.webp"}) {
    expect_refused(get(path, library()), 403);
  }
  // Percent-encoded as the page sends it; an invalid UTF-8 escape becomes U+FFFD and is not found.
  std::string encoded;
  for (char c : thumb_path(2).string()) encoded += c == '/' ? std::string("%2F") : std::string(1, c);
  expect_refused(block_on(thumb_protocol_handle(encoded + "%FF", library())).value(), 403);
  add_photo(2);
  EXPECT_EQ(block_on(thumb_protocol_handle(encoded, library())).value().status, 200u);
}

// A NUL would cut the path short at the file system: ".../x.webp%00/y.webp" must not serve x.webp.
TEST_F(ThumbProtocol, AnEscapedNulIsRefused) {
  const std::filesystem::path face = root() / ".quillory" / "faces" / "ab" / "x.webp";
  std::filesystem::create_directories(face.parent_path());
  ASSERT_TRUE(platform::write_file_synced(face, "RIFFface"));
  EXPECT_EQ(get(face, library()).status, 200u);
  expect_refused(block_on(thumb_protocol_handle(face.string() + "%00/y.webp", library())).value(), 403);
}

// A link planted in the shared folder must not serve a file from elsewhere.
TEST_F(ThumbProtocol, LinksLeadingOutOfTheLibraryAreRefused) {
  std::filesystem::create_directories(dir_ / "outside");
  std::ofstream(dir_ / "outside" / "secret.webp") << "SECRET";
  const std::filesystem::path thumb = thumb_path(3);
  std::filesystem::create_directories(thumb.parent_path());
  std::filesystem::create_symlink(dir_ / "outside" / "secret.webp", thumb);
  std::filesystem::create_symlink(dir_ / "outside", root() / ".quillory" / "faces");
  for (const std::filesystem::path& path : {thumb, root() / ".quillory" / "faces" / "secret.webp"}) {
    const ThumbResponse response = get(path, library());
    expect_refused(response, 403);
    EXPECT_EQ(response.body.find("SECRET"), std::string::npos) << path;
  }
}

TEST_F(ThumbProtocol, WithNoLibraryEveryRequestIsNotFound) { expect_refused(get(thumb_path(1), std::nullopt), 404); }

TEST_F(ThumbProtocol, RebuildsAMissing512ThumbnailFromItsSource) {
  add_photo(3, 6);  // rotated a quarter turn: 500 x 1000 upright
  const ThumbResponse response = get(thumb_path(3), library());
  ASSERT_EQ(response.status, 200u);
  int width = 0;
  int height = 0;
  ASSERT_TRUE(WebPGetInfo(reinterpret_cast<const std::uint8_t*>(response.body.data()), response.body.size(), &width,
                          &height));
  EXPECT_EQ(width, 256);
  EXPECT_EQ(height, 512);
  EXPECT_TRUE(std::filesystem::is_regular_file(thumb_path(3)));
}

TEST_F(ThumbProtocol, MissingFilesThatAreNotRebuiltAreNotFound) {
  add_photo(4);
  expect_refused(get(thumb_path(4, 256), library()), 404);
  expect_refused(get(root() / ".quillory" / "faces" / "ab" / "face.webp", library()), 404);
  expect_refused(get(root() / ".quillory" / "thumbnails" / "aa" / (std::string(63, 'a') + ".512.webp"), library()), 404);
  expect_refused(get(thumb_path(5), library()), 404);  // no asset has that content
  assets_->assets.emplace(hash_of(6), FakeAssets::Asset{Uuid::new_v4(), make_unexpected(std::string(
                                                                             "cannot decode a video as an image"))});
  expect_refused(get(thumb_path(6), library()), 404);
  EXPECT_FALSE(std::filesystem::exists(thumb_path(6)));
  assets_->lookup_fails = true;
  expect_refused(get(thumb_path(4), library()), 404);
}

TEST_F(ThumbProtocol, ASourceThatCannotBeDecodedIsNotFound) {
  const Uuid id = Uuid::new_v4();
  std::ofstream(root() / "broken.jpg") << "not a picture";
  assets_->assets.emplace(hash_of(7), FakeAssets::Asset{id, ThumbDecodeSource{root() / "broken.jpg", 1}});
  expect_refused(get(thumb_path(7), library()), 404);
}

// Another computer can swap the thumbnail's shard for a link while the rebuild decodes the
// original: the new thumbnail is not written through it.
TEST_F(ThumbProtocol, ARebuiltThumbnailIsNotWrittenThroughAShardLinkedBeforeTheWrite) {
  add_photo(9);
  const std::filesystem::path shard = thumb_path(9).parent_path();
  std::filesystem::create_directories(dir_ / "outside");
  assets_->while_rebuilding = [&] {
    std::filesystem::create_directories(shard.parent_path());
    std::filesystem::remove_all(shard);
    std::filesystem::create_symlink(dir_ / "outside", shard);
  };
  expect_refused(get(thumb_path(9), library()), 500);
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "outside"));
}

TEST_F(ThumbProtocol, AThumbnailThatCannotBeWrittenIsAServerError) {
  add_photo(8);
  // A folder where the thumbnail's shard folder should be.
  std::filesystem::create_directories(thumbnails_dir(root()));
  std::ofstream(thumb_path(8).parent_path()) << "a file, not a folder";
  expect_refused(get(thumb_path(8), library()), 500);
}

}  // namespace
}  // namespace quillory
