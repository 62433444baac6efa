#include "core/decode/picture_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/core/decode/fixture_encoders.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

void write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

TEST(ImageLoader, ScalesLargeJpegsAndOrients) {
  testing::TempDir dir;
  const auto jpeg = dir / "big.jpg";
  write(jpeg, testing::encode_jpeg(6000, 4000, testing::JpegColour::Rgb, 40));
  const ModelImageLoader loader;
  // 4/8 keeps the shorter edge at 2000 < 2048, so the picture decodes in full; 6 turns it.
  const auto loaded = loader.load(dir.path(), jpeg.string(), 6);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->width, 4000u);
  EXPECT_EQ(loaded->height, 6000u);

  const auto png = dir / "small.png";
  write(png, testing::encode_png(testing::pattern_rgba(4, 2), 4, 2));
  const auto small = loader.load(dir.path(), png.string(), 8);
  ASSERT_TRUE(small) << small.error();
  EXPECT_EQ(small->width, 2u);
  EXPECT_EQ(small->height, 4u);
}

TEST(ImageLoader, FailuresAreTexts) {
  testing::TempDir dir;
  const std::string missing = (dir / "gone.jpg").string();
  const auto unread = image_load_for_model(dir.path(), missing, 1);
  ASSERT_FALSE(unread);
  EXPECT_TRUE(unread.error().starts_with("reading " + missing + ": ")) << unread.error();

  const auto notes = dir / "notes.txt";
  write(notes, {'h', 'i'});
  const auto undecodable = image_load_for_model(dir.path(), notes.string(), 1);
  ASSERT_FALSE(undecodable);
  EXPECT_EQ(undecodable.error(), "decoder unavailable: no decoder recognizes " + notes.string());
}

}  // namespace
}  // namespace quillory
