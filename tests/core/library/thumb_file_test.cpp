#include "core/library/share_files.h"

#include <gtest/gtest.h>
#include <webp/encode.h>

#include <fstream>

#include "core/library/library_paths.h"
#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

const ContentHash kHash = *ContentHash::from_hex("ab" + std::string(62, '1'));

std::vector<std::uint8_t> webp_of_size(int width, int height) {
  const std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4), 0x80);
  std::uint8_t* out = nullptr;
  const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &out);
  std::vector<std::uint8_t> bytes(out, out + size);
  WebPFree(out);
  return bytes;
}

void make_library(const TempDir& root) { fs::create_directories(root / ".quillory" / "thumbnails"); }

TEST(ThumbFileWrite, StoresTheBytesAndReportsThePayload) {
  TempDir root;
  make_library(root);
  const VideoThumbPayload payload{512, 512, 288, webp_of_size(512, 288)};
  const auto written = thumb_file_write(root.path(), kHash, payload);
  ASSERT_TRUE(written) << written.error().message();
  EXPECT_EQ(written->path, thumb_file_path(root.path(), kHash, 512));
  EXPECT_EQ(written->size, 512u);
  EXPECT_EQ(written->width, 512u);
  EXPECT_EQ(written->height, 288u);
  EXPECT_EQ(platform::read_file(written->path).value(), platform::bytes_view(payload.bytes));
}

TEST(ThumbFileWrite, AnExistingFileKeepsItsBytesAndGivesItsOwnSize) {
  TempDir root;
  make_library(root);
  const auto path = thumb_file_path(root.path(), kHash, 512);
  fs::create_directories(path.parent_path());
  const auto existing = webp_of_size(288, 512);
  ASSERT_TRUE(platform::write_file_synced(path, platform::bytes_view(existing)));

  const auto written = thumb_file_write(root.path(), kHash, VideoThumbPayload{512, 512, 288, webp_of_size(512, 288)});
  ASSERT_TRUE(written);
  EXPECT_EQ(written->width, 288u);
  EXPECT_EQ(written->height, 512u);
  EXPECT_EQ(platform::read_file(path).value(), platform::bytes_view(existing));
}

TEST(ThumbFileWrite, AnExistingFileThatIsNoWebpGivesThePayloadSize) {
  TempDir root;
  make_library(root);
  const auto path = thumb_file_path(root.path(), kHash, 256);
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "not an image";
  const auto written = thumb_file_write(root.path(), kHash, VideoThumbPayload{256, 256, 144, {1, 2, 3}});
  ASSERT_TRUE(written);
  EXPECT_EQ(written->width, 256u);
  EXPECT_EQ(written->height, 144u);
}

TEST(ThumbFileWrite, FailureIsIoWithTheThumbnailPath) {
  TempDir root;  // no .quillory: the library folder is gone
  const auto written = thumb_file_write(root.path(), kHash, VideoThumbPayload{512, 1, 1, {1}});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind, LibraryErrorKind::Io);
  EXPECT_EQ(written.error().path, thumb_file_path(root.path(), kHash, 512));
}

}  // namespace
}  // namespace quillory
