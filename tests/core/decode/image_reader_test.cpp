#include "core/decode/image_reader.h"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <tiffio.h>
#include <zlib.h>

#include "core/decode/jxl_codec.h"
#include "core/decode/modern_decoder.h"
#include "tests/core/decode/fixture_encoders.h"

namespace quillory {
namespace {

using testing::ByteVec;
using testing::pattern_rgba;

// The pixel at (x, y) as 0xRRGGBBAA.
std::uint32_t pixel(const DecodedImage& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = image.pixels.data() + (std::size_t{y} * image.width + x) * 4;
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

void expect_pattern(const DecodedImage& image, std::uint32_t width, std::uint32_t height) {
  ASSERT_EQ(image.width, width);
  ASSERT_EQ(image.height, height);
  ASSERT_EQ(image.pixels.size(), std::size_t{width} * height * 4);
  const ByteVec expected = pattern_rgba(width, height);
  EXPECT_EQ(image.pixels, expected);
}

TEST(ImageReader, LosslessFormatsKeepEveryPixel) {
  const std::uint32_t w = 7, h = 5;
  const ByteVec rgba = pattern_rgba(w, h);
  struct Case {
    const char* name;
    ByteVec bytes;
  };
  const Case cases[] = {
      {"png", testing::encode_png(rgba, w, h)},
      {"png16", testing::encode_png(rgba, w, h, true)},
      {"tiff", testing::encode_tiff(rgba, w, h)},
      {"webp", testing::encode_webp(rgba, w, h)},
      {"bmp", testing::encode_bmp24(rgba, w, h)},
      {"ico", testing::encode_ico_png(testing::encode_png(rgba, w, h), w, h)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = read_image(c.bytes);
    ASSERT_TRUE(decoded) << decoded.error().text();
    expect_pattern(*decoded, w, h);
  }
  const auto jxl = ModernDecoder().decode_full(testing::encode_jxl(rgba, w, h));
  ASSERT_TRUE(jxl) << jxl.error().text();
  expect_pattern(*jxl, w, h);
}

TEST(ImageReader, TiffRowsComeOutAsStoredWhateverTheOrientationTag) {
  // The callers apply the orientation; libtiff must not flip the rows first.
  const ByteVec rgba = pattern_rgba(6, 4);
  const auto decoded = read_image(testing::encode_tiff(rgba, 6, 4, {.orientation = 3}));
  ASSERT_TRUE(decoded) << decoded.error().text();
  expect_pattern(*decoded, 6, 4);
}

TEST(ImageReader, TiledAndBigTiffsDecodeEveryPixel) {
  // Sizes that leave partial tiles at the right and bottom edges.
  const std::uint32_t w = 37, h = 21;
  const ByteVec rgba = pattern_rgba(w, h);
  for (const auto shape : {testing::TiffShape{.tiled = true}, testing::TiffShape{.big = true},
                           testing::TiffShape{.tiled = true, .big = true}}) {
    SCOPED_TRACE(std::string(shape.tiled ? "tiled" : "strips") + (shape.big ? " BigTIFF" : ""));
    const auto decoded = read_image(testing::encode_tiff(rgba, w, h, shape));
    ASSERT_TRUE(decoded) << decoded.error().text();
    expect_pattern(*decoded, w, h);
  }
}

TEST(ImageReader, TiffAlphaComesOutStraight) {
  const std::uint32_t w = 8, h = 2;
  ByteVec rgba = pattern_rgba(w, h);
  for (std::size_t i = 0; i < w * h; ++i) rgba[i * 4 + 3] = static_cast<std::uint8_t>(128 + i * 8);
  const auto decoded = read_image(testing::encode_tiff(rgba, w, h, {.alpha = true}));
  ASSERT_TRUE(decoded) << decoded.error().text();
  ASSERT_EQ(decoded->pixels.size(), rgba.size());
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    // Premultiplying on the way loses at most one step at these alphas.
    EXPECT_NEAR(decoded->pixels[i], rgba[i], 1) << "byte " << i;
  }
}

TEST(ImageReader, GifFirstFrameHonoursTransparency) {
  const auto decoded = read_image(testing::encode_gif(4, 3));
  ASSERT_TRUE(decoded) << decoded.error().text();
  ASSERT_EQ(decoded->width, 4u);
  ASSERT_EQ(decoded->height, 3u);
  EXPECT_EQ(pixel(*decoded, 0, 0), 0x00000000u);  // index 0 is transparent
  EXPECT_EQ(pixel(*decoded, 1, 0), 0xFF0000FFu);
  EXPECT_EQ(pixel(*decoded, 1, 1), 0x00FF00FFu);
}

TEST(ImageReader, JpegColourModelsBecomeRgba) {
  for (auto colour :
       {testing::JpegColour::Rgb, testing::JpegColour::Grey, testing::JpegColour::Cmyk}) {
    const auto decoded = read_image(testing::encode_jpeg(16, 8, colour));
    ASSERT_TRUE(decoded) << decoded.error().text();
    EXPECT_EQ(decoded->width, 16u);
    EXPECT_EQ(decoded->height, 8u);
    EXPECT_EQ(decoded->pixels[3], 255);
  }
}

TEST(ImageReader, CmykPicturesGoThroughTheirEmbeddedProfile) {
  // A profile that sends every ink mix to one green: through it a picture of no ink is that
  // green, where the plain formula gives white.
  const ByteVec green = testing::constant_cmyk_profile(60, -50, 40);
  // What the profile itself makes of any ink, as Little CMS applies it.
  std::uint8_t expected[4] = {};
  {
    cmsHPROFILE cmyk = cmsOpenProfileFromMem(green.data(), static_cast<cmsUInt32Number>(green.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM to_srgb = cmsCreateTransform(cmyk, TYPE_CMYK_8, srgb, TYPE_RGBA_8, INTENT_PERCEPTUAL, 0);
    ASSERT_NE(to_srgb, nullptr);
    const std::uint8_t no_ink[4] = {0, 0, 0, 0};
    cmsDoTransform(to_srgb, no_ink, expected, 1);
    cmsDeleteTransform(to_srgb);
    cmsCloseProfile(srgb);
    cmsCloseProfile(cmyk);
  }
  ASSERT_GT(expected[1], expected[0] + 60) << "the reference colour is a green";
  struct Case {
    const char* name;
    ByteVec file;
  };
  const Case cases[] = {
      {"jpeg", testing::encode_jpeg(16, 8, testing::JpegColour::Cmyk, 90, green)},
      {"tiff", testing::encode_cmyk_tiff(16, 8, green)},
  };
  for (const Case& c : cases) {
    const auto decoded = read_image(c.file);
    ASSERT_TRUE(decoded) << c.name << ": " << decoded.error().text();
    ASSERT_EQ(decoded->width, 16u);
    for (int channel = 0; channel < 3; ++channel) {
      EXPECT_NEAR(decoded->pixels[static_cast<std::size_t>(channel)], expected[channel], 2) << c.name << " " << channel;
    }
    EXPECT_EQ(decoded->pixels[3], 255) << c.name;
  }
}

TEST(ImageReader, TruncatedOrGarbageInputIsACodecError) {
  const ByteVec rgba = pattern_rgba(64, 64);
  struct Case {
    const char* name;
    ByteVec whole;
    bool shows_what_it_holds;  // cut inside its picture data it decodes (the next test)
  };
  const Case cases[] = {
      {"jpeg", testing::encode_jpeg(64, 64), true},        {"png", testing::encode_png(rgba, 64, 64), false},
      {"gif", testing::encode_gif(64, 64), true},          {"tiff", testing::encode_tiff(rgba, 64, 64), false},
      {"webp", testing::encode_webp(rgba, 64, 64), false}, {"bmp", testing::encode_bmp24(rgba, 64, 64), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.shows_what_it_holds) {
      ByteVec cut(c.whole.begin(), c.whole.begin() + static_cast<std::ptrdiff_t>(c.whole.size() / 2));
      const auto truncated = read_image(cut);
      ASSERT_FALSE(truncated);
      EXPECT_EQ(truncated.error().kind, DecodeError::Kind::Codec) << truncated.error().text();
    }
    // Cut before its picture data begins, any of them is refused.
    const auto header_only = read_image(ByteVec(c.whole.begin(), c.whole.begin() + 20));
    ASSERT_FALSE(header_only);
    EXPECT_EQ(header_only.error().kind, DecodeError::Kind::Codec) << header_only.error().text();

    ByteVec garbage = c.whole;
    for (std::size_t i = 16; i < garbage.size(); ++i) {
      garbage[i] = static_cast<std::uint8_t>(i * 31);
    }
    const auto scrambled = read_image(garbage);  // must not crash; may or may not decode
    if (!scrambled) {
      EXPECT_EQ(scrambled.error().kind, DecodeError::Kind::Codec);
    }
  }
  const auto unknown = read_image(ByteVec{1, 2, 3, 4, 5});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind, DecodeError::Kind::Codec);
  EXPECT_FALSE(read_image(ByteVec{}));
}

// A damaged PNG says what is wrong in plain words, not in libpng's chunk names.
TEST(ImageReader, DamagedPngSaysPlainlyWhatIsWrong) {
  const ByteVec whole = testing::encode_png(pattern_rgba(64, 64), 64, 64);
  ByteVec headless = whole;
  std::copy_n("eXIf", 4, headless.begin() + 12);  // the first chunk is no header
  ByteVec bad_checksum = whole;
  bad_checksum[16] ^= 1;  // a bit of the width: the header's checksum no longer matches
  const ByteVec cut(whole.begin(), whole.end() - 40);
  const std::pair<ByteVec, const char*> cases[] = {
      {headless, "decode failed: the PNG file is damaged: it does not begin with its header"},
      {bad_checksum, "decode failed: the PNG file is damaged: the checksum of its IHDR data does not match"},
      {cut, "decode failed: the PNG file is damaged: its picture data ends early"},
  };
  for (const auto& [file, text] : cases) {
    const auto decoded = read_image(file);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().text(), text);
  }
}

// A JPEG or GIF cut inside its picture data shows the rows it holds and grey below them, as
// image viewers show it, rather than being refused.
TEST(ImageReader, TruncatedJpegAndGifShowWhatTheyHoldGreyBelow) {
  struct Case {
    const char* name;
    ByteVec whole;
  };
  const Case cases[] = {{"jpeg", testing::encode_jpeg(256, 256)}, {"gif", testing::encode_gif(256, 256)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto whole = read_image(c.whole);
    ASSERT_TRUE(whole);
    const ByteVec cut(c.whole.begin(), c.whole.begin() + static_cast<std::ptrdiff_t>(c.whole.size() * 2 / 3));
    const auto truncated = read_image(cut);
    ASSERT_TRUE(truncated) << truncated.error().text();
    ASSERT_EQ(truncated->width, 256u);
    ASSERT_EQ(truncated->height, 256u);
    EXPECT_EQ(pixel(*truncated, 1, 0), pixel(*whole, 1, 0)) << "the top rows are there";
    for (std::uint32_t x = 0; x < 256; x += 51) {
      const std::uint32_t grey = pixel(*truncated, x, 255);
      EXPECT_NEAR(grey >> 24, 128, 2) << x;
      EXPECT_EQ(grey >> 24, (grey >> 16) & 0xFF);
      EXPECT_EQ(grey >> 24, (grey >> 8) & 0xFF);
      EXPECT_EQ(grey & 0xFF, 255u);
    }
  }
}

// Floating-point samples, as scientific and HDR tools write them, map their 0 to 1 range onto
// 8 bits, clipping what lies beyond.
TEST(ImageReader, FloatTiffSamplesMapToEightBits) {
  struct Case {
    const char* name;
    std::uint16_t bits;
    std::uint16_t samples;
    std::uint16_t photometric;
  };
  const Case cases[] = {
      {"32-bit rgb", 32, 3, PHOTOMETRIC_RGB},
      {"16-bit rgba", 16, 4, PHOTOMETRIC_RGB},
      {"32-bit grey", 32, 1, PHOTOMETRIC_MINISBLACK},
  };
  const float values[] = {0.0f, 0.5f, 1.0f, -0.25f, 2.0f, 0.2f};
  const std::uint8_t expected[] = {0, 128, 255, 0, 255, 51};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ByteVec tiff = testing::encode_float_tiff(values, 6, 1, c.bits, c.samples, c.photometric);
    const auto decoded = read_image(tiff);
    ASSERT_TRUE(decoded) << decoded.error().text();
    ASSERT_EQ(decoded->width, 6u);
    for (std::uint32_t x = 0; x < 6; ++x) {
      // Each pixel's samples all take the pixel's value; alpha too.
      const std::uint32_t p = pixel(*decoded, x, 0);
      EXPECT_EQ(p >> 24, expected[x]) << x;
      EXPECT_EQ((p >> 8) & 0xFF, expected[x]) << x;
      EXPECT_EQ(p & 0xFF, c.samples == 4 ? expected[x] : 255u) << x;
    }
  }
}

TEST(ImageReader, PictureThatWouldPassTheMemoryBoundIsRefusedUpFront) {
  // A PNG header claiming 100000 x 100000 pixels, with no pixel data behind it.
  ByteVec png = testing::encode_png(pattern_rgba(1, 1), 1, 1);
  const std::uint8_t huge[8] = {0x00, 0x01, 0x86, 0xA0, 0x00, 0x01, 0x86, 0xA0};
  std::copy(huge, huge + 8, png.begin() + 16);  // IHDR width and height
  const auto crc = static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17));
  for (int i = 0; i < 4; ++i) {
    png[29 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  }
  const auto refused = read_image(png);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, DecodeError::Kind::Codec);
  EXPECT_NE(refused.error().detail.find("100000x100000"), std::string::npos)
      << refused.error().detail;

  // A BMP header claiming 30000 x 30000 pixels.
  ByteVec bmp = testing::encode_bmp24(pattern_rgba(1, 1), 1, 1);
  const std::uint8_t edge[4] = {0x30, 0x75, 0x00, 0x00};
  std::copy(edge, edge + 4, bmp.begin() + 18);
  std::copy(edge, edge + 4, bmp.begin() + 22);
  const auto bmp_refused = read_image(bmp);
  ASSERT_FALSE(bmp_refused);
  EXPECT_NE(bmp_refused.error().detail.find("30000x30000"), std::string::npos);

  // JPEG XL is bounded the same way, before its pixels are decoded.
  const ByteVec jxl = testing::encode_jxl(pattern_rgba(64, 32), 64, 32);
  const auto jxl_refused = decode_jxl(jxl, 64 * 32 * 4 - 1);
  ASSERT_FALSE(jxl_refused);
  EXPECT_NE(jxl_refused.error().find("64x32"), std::string::npos) << jxl_refused.error();
  EXPECT_TRUE(decode_jxl(jxl, 64 * 32 * 4));
}

TEST(ModernDecoder, JxlOrientationOfTheCodestreamIsApplied) {
  // Orientation 6 (rotate 90° clockwise) on a 4 x 2 picture gives 2 x 4.
  const auto decoded =
      ModernDecoder().decode_full(testing::encode_jxl(pattern_rgba(4, 2), 4, 2, 6));
  ASSERT_TRUE(decoded) << decoded.error().text();
  EXPECT_EQ(decoded->width, 2u);
  EXPECT_EQ(decoded->height, 4u);
}

TEST(ModernDecoder, TruncatedJxlIsACodecError) {
  const ByteVec jxl = testing::encode_jxl(pattern_rgba(64, 64), 64, 64);
  const auto header_cut = ModernDecoder().decode_full(ByteVec(jxl.begin(), jxl.begin() + 3));
  ASSERT_FALSE(header_cut);
  EXPECT_EQ(header_cut.error().kind, DecodeError::Kind::Codec);
  EXPECT_EQ(header_cut.error().detail, "reader ended before parsing image header");
  const auto body_cut = ModernDecoder().decode_full(
      ByteVec(jxl.begin(), jxl.begin() + static_cast<std::ptrdiff_t>(jxl.size() / 2)));
  ASSERT_FALSE(body_cut);
  EXPECT_EQ(body_cut.error().kind, DecodeError::Kind::Codec);
}

TEST(ModernDecoder, StillWebpPreviewIsScaledInsideTheDecoder) {
  const ByteVec webp = testing::encode_webp(pattern_rgba(640, 480), 640, 480);
  const auto preview = ModernDecoder().decode_preview_sized(webp, 128);
  ASSERT_TRUE(preview) << preview.error().text();
  EXPECT_EQ(preview->image.width, 128u);
  EXPECT_EQ(preview->image.height, 96u);
  EXPECT_EQ(preview->image.pixels.size(), std::size_t{128} * 96 * 4);
  EXPECT_EQ(preview->source_width, 640u);
  EXPECT_EQ(preview->source_height, 480u);
  const auto unbounded = ModernDecoder().decode_preview_sized(webp, 0);
  ASSERT_TRUE(unbounded);
  EXPECT_EQ(unbounded->image.width, 640u);
  const auto cut = ModernDecoder().decode_preview(ByteVec(webp.begin(), webp.begin() + 100), 128);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().kind, DecodeError::Kind::Codec);
}

}  // namespace
}  // namespace quillory
