#include "core/decode/image_header_size.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tests/core/decode/fixture_encoders.h"
#include "tests/core/decode/image_header_fixtures.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::bmp_header;
using testing::ByteList;
using testing::gif_header;
using testing::ico_header;
using testing::jpeg_header;
using testing::png_header;
using testing::TempDir;
using testing::tiff_header;
using testing::webp_file;
using testing::write_bytes;

TEST(ImageHeaderSize, ReadsEachFormatOfTheImageCodecsFromItsHeader) {
  TempDir tmp;
  struct Case {
    const char* name;
    ByteList bytes;
    std::optional<PictureSize> size;
  };
  const ByteList jpeg = jpeg_header(10, 10);
  const ByteList big_tiff = testing::encode_tiff(testing::pattern_rgba(9, 7), 9, 7, {.big = true});
  const std::vector<Case> cases = {
      {"a.jpg", jpeg_header(4000, 3000), PictureSize{4000, 3000}},
      {"named-wrongly.bin", png_header(640, 480), PictureSize{640, 480}},
      {"a.gif", gif_header(33, 17), PictureSize{33, 17}},
      {"top-down.bmp", bmp_header(20, -10), PictureSize{20, 10}},
      {"a.ico", ico_header(), PictureSize{256, 256}},
      {"a.tif", tiff_header(70000, 500), PictureSize{70000, 500}},
      {"big.tif", big_tiff, PictureSize{9, 7}},
      {"a.webp", webp_file(7, 5), PictureSize{7, 5}},
      {"tiff-structured.dng", tiff_header(100, 50), std::nullopt},  // camera RAW: its IFD0 is a preview
      {"movie.mp4", {0, 0, 0, 24, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm'}, std::nullopt},
      {"truncated.jpg", ByteList(jpeg.begin(), jpeg.begin() + 200), std::nullopt},
      {"empty.png", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    write_bytes(tmp / c.name, c.bytes);
    EXPECT_EQ(image_header_size(tmp.path(), tmp / c.name), c.size) << c.name;
  }
  EXPECT_EQ(image_header_size(tmp.path(), tmp / "missing.jpg"), std::nullopt);
}

}  // namespace
}  // namespace quillory
