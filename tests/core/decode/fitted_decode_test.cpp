// A PNG or TIFF brought down as it is decoded (its rows fed to the resampler a run at a time) is
// the very picture that decoding it whole, turning it and resampling it makes, whatever the
// file's layout and samples; what cannot be fed in order is left to the whole decode.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/decode/decoded_rows.h"
#include "core/decode/image_header_size.h"
#include "core/decode/image_reader.h"
#include "core/decode/jpeg_png_decoder.h"
#include "core/decode/orient.h"
#include "core/decode/resample.h"
#include "tests/core/decode/fixture_encoders.h"
#include "tests/core/library/bytes_fixture.h"
#include "tests/support/claimed_tile_tiff.h"
#include "tests/support/real_fixtures.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::ByteVec;

// Smooth enough for the resample to matter, noisy enough that a misplaced row shows, and quick
// to compress.
ByteVec picture(std::uint32_t width, std::uint32_t height, bool translucent) {
  ByteVec rgba(std::size_t{width} * height * 4);
  std::uint32_t state = 99;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      std::uint8_t* p = rgba.data() + (std::size_t{y} * width + x) * 4;
      p[0] = static_cast<std::uint8_t>(x * 255 / width);
      p[1] = static_cast<std::uint8_t>(y * 255 / height);
      p[2] = static_cast<std::uint8_t>((state >> 29) * 32 + (x + y) % 32);
      p[3] = translucent ? static_cast<std::uint8_t>((x + y) % 256) : 255;
    }
  }
  return rgba;
}

// What the callers made before the rows were fed: the whole picture, turned, then resampled.
DecodedImage whole_then_resampled(const ByteVec& bytes, std::uint32_t max_edge, std::uint32_t orientation) {
  const DecodeResult whole = read_image(bytes);
  if (!whole) return {};
  DecodedImage upright = orient_image(*whole, orientation);
  const FittedSize size = fit_within(upright.width, upright.height, max_edge);
  return resample(upright, size.width, size.height, ResampleFilter::Lanczos3);
}

void expect_same_as_whole(const std::string& name, const ByteVec& bytes, std::uint32_t max_edge,
                          std::uint32_t orientation) {
  SCOPED_TRACE(name + ", orientation " + std::to_string(orientation) + ", edge " + std::to_string(max_edge));
  const std::optional<PreviewResult> fitted = JpegPngDecoder().decode_full_fitted(bytes, max_edge, orientation);
  ASSERT_TRUE(fitted) << "decoded whole instead";
  ASSERT_TRUE(*fitted) << (*fitted).error().text();
  const DecodedImage expected = whole_then_resampled(bytes, max_edge, orientation);
  const DecodeResult whole = read_image(bytes);
  EXPECT_EQ((*fitted)->source_width, whole->width);
  EXPECT_EQ((*fitted)->source_height, whole->height);
  EXPECT_EQ((*fitted)->image.width, expected.width);
  EXPECT_EQ((*fitted)->image.height, expected.height);
  EXPECT_TRUE((*fitted)->image.pixels == expected.pixels) << "other pixels";
}

// Large enough for several runs of rows, a ring of kept lines that wraps, clipped tiles at the
// right and bottom edges; each layout under an orientation that turns it another way.
TEST(FittedDecode, EachLayoutAndSampleKindMakesThePixelsOfTheWholeDecode) {
  constexpr std::uint32_t kWidth = 1000, kHeight = 1100;
  const ByteVec opaque = picture(kWidth, kHeight, false);
  const ByteVec translucent = picture(kWidth, kHeight, true);
  const float floats[] = {0.0f, 0.25f, 0.5f, 1.0f, 1.5f, -0.5f, 0.75f};
  std::vector<float> float_values(kWidth);
  for (std::uint32_t x = 0; x < kWidth; ++x) float_values[x] = floats[x % 7];
  const struct {
    const char* name;
    ByteVec bytes;
    std::uint32_t orientation;
  } cases[] = {
      {"PNG", testing::encode_png(translucent, kWidth, kHeight), 1},
      {"16-bit PNG", testing::encode_png(opaque, kWidth, kHeight, true), 3},
      {"TIFF in strips", testing::encode_tiff(opaque, kWidth, kHeight), 6},
      {"TIFF in one strip", testing::encode_tiff(opaque, kWidth, kHeight, {.one_strip = true}), 1},
      {"tiled TIFF", testing::encode_tiff(opaque, kWidth, kHeight, {.tiled = true}), 8},
      {"TIFF with alpha", testing::encode_tiff(translucent, kWidth, kHeight, {.alpha = true}), 2},
      {"BigTIFF", testing::encode_tiff(opaque, kWidth, kHeight, {.big = true}), 7},
      {"YCbCr TIFF in JPEG strips", testing::encode_tiff(opaque, kWidth, kHeight, {.jpeg = true}), 3},
      {"float TIFF", testing::encode_float_tiff(float_values.data(), kWidth, kHeight, 32, 4, PHOTOMETRIC_RGB), 5},
      {"CMYK TIFF with a profile",
       testing::encode_cmyk_tiff(kWidth, kHeight, testing::constant_cmyk_profile(60, 20, -30)), 4},
  };
  for (const auto& c : cases) expect_same_as_whole(c.name, c.bytes, 200, c.orientation);
}

// The project's real PNG and TIFF files (palette, 16-bit, LZW, float, a camera's TIFF), at half
// their size under every orientation.
TEST(FittedDecode, RealPngAndTiffFilesMakeThePixelsOfTheWholeDecode) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  const std::pair<std::filesystem::path, const char*> files[] = {
      {testing::real_fixtures_dir(), "png-indexed.png"},
      {testing::real_fixtures_dir(), "png-rgba.png"},
      {testing::real_fixtures_dir(), "screenshot-macos-2019-05-21.png"},
      {testing::real_fixtures_dir(), "tiff-16bit.tif"},
      {testing::real_fixtures_dir(), "tiff-canon-6d-gps.tif"},
      {testing::real_fixtures_dir(), "tiff-rgb-lzw.tiff"},
      {testing::corpora_fixtures_dir(), "tiff-rgb32f.tiff"},
  };
  for (const auto& [folder, name] : files) {
    const ByteVec bytes = testing::fixture_bytes(folder / name);
    ASSERT_FALSE(bytes.empty()) << name;
    const DecodeResult whole = read_image(bytes);
    ASSERT_TRUE(whole) << name;
    for (std::uint32_t orientation = 1; orientation <= 8; ++orientation) {
      expect_same_as_whole(name, bytes, std::max(whole->width, whole->height) / 2, orientation);
    }
  }
}

TEST(FittedDecode, WhatCannotBeFedInOrderOrNeedsNoReductionIsLeftToTheWholeDecode) {
  const ByteVec rgba = picture(300, 200, false);
  const JpegPngDecoder decoder;
  // An interlaced PNG's rows are whole only after its last pass.
  EXPECT_FALSE(decoder.decode_full_fitted(testing::encode_png_interlaced(rgba, 300, 200), 100, 1));
  // A picture within the edge keeps its pixels: nothing to bring down.
  EXPECT_FALSE(decoder.decode_full_fitted(testing::encode_png(rgba, 300, 200), 300, 6));
  EXPECT_FALSE(decoder.decode_full_fitted(testing::encode_tiff(rgba, 300, 200), 0, 1));
  // JPEG has its own reduced decode.
  EXPECT_FALSE(decoder.decode_full_fitted(testing::encode_jpeg(300, 200), 100, 1));
}

// This process's resident memory in bytes, from /proc/self/status: "VmRSS" now, "VmHWM" its peak
// since reset_resident_peak (as the system last noted it, which it does whenever pages go back).
std::int64_t resident_bytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1)) * 1024;
  }
  return 0;
}
void reset_resident_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A picture decoded whole gives back its rows as the resample reads them, while the one brought
// down takes up its pages only as they are written: the peak stays near what was resident at the
// start (some 4 MiB above it here), instead of the picture brought down more, upright or turned,
// whether it is made in rows from the top or the bottom or a column at a time. The pixels are
// those of turning the whole picture and resampling it.
TEST(FittedDecode, APictureDecodedWholeGivesBackItsRowsAsTheOneBroughtDownIsMade) {
  constexpr std::uint32_t kSide = 5000;
  constexpr std::uint32_t kEdge = 4096;
  constexpr std::int64_t kShownBytes = std::int64_t{kEdge} * kEdge * 4;
  const DecodedImage decoded{picture(kSide, kSide, true), kSide, kSide};
  for (const std::uint32_t orientation : {1u, 3u, 6u}) {
    SCOPED_TRACE("orientation " + std::to_string(orientation));
    const FitRequest fit{kEdge, orientation};
    const std::optional<FittedSize> size = reduced_size(kSide, kSide, fit);
    ASSERT_TRUE(size);
    const DecodedImage expected = resample(orient_image(decoded, orientation), size->width, size->height,
                                           ResampleFilter::Lanczos3);
    DecodedImage whole = decoded;
    reset_resident_peak();
    const std::int64_t before = resident_bytes("VmRSS");
    const DecodedImage shown = fit_whole(std::move(whole), fit, *size);
    const std::int64_t more = resident_bytes("VmHWM") - before;
    ASSERT_GT(before, 0);
    EXPECT_LT(more, kShownBytes / 4) << more / (1 << 20) << " MiB more";
    EXPECT_TRUE(shown.pixels == expected.pixels) << "other pixels";
  }
}

// The rendition's memory guess goes by the header's answer; it is the decoder's.
TEST(FittedDecode, TheHeaderSaysWhichFilesAreFedInOrder) {
  const ByteVec rgba = picture(64, 48, false);
  const struct {
    const char* name;
    ByteVec bytes;
    bool fed;
  } cases[] = {
      {"a.png", testing::encode_png(rgba, 64, 48), true},
      {"interlaced.png", testing::encode_png_interlaced(rgba, 64, 48), false},
      {"strips.tif", testing::encode_tiff(rgba, 64, 48), true},
      {"tiles.tif", testing::encode_tiff(rgba, 64, 48, {.tiled = true}), true},
      {"tiles as tall as a run.tif", testing::encode_tiff(rgba, 64, 48, {.tiled = true, .tile_height = 512}), true},
      // Two such runs held would come near the whole picture.
      {"taller tiles.tif", testing::encode_tiff(rgba, 64, 48, {.tiled = true, .tile_height = 528}), false},
      {"jpeg.tif", testing::encode_tiff(rgba, 64, 48, {.jpeg = true}), true},
      {"planes.tif", testing::encode_tiff(rgba, 64, 48, {.separate_planes = true}), false},
      {"a.jpg", testing::encode_jpeg(64, 48), false},
  };
  testing::TempDir dir;
  for (const auto& c : cases) {
    testing::write_bytes(dir / c.name, c.bytes);
    const int fd = ::open((dir / c.name).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(image_rows_stream(fd, dir / c.name).has_value(), c.fed) << c.name;
    ::close(fd);
    EXPECT_EQ(JpegPngDecoder().decode_full_fitted(c.bytes, 32, 1).has_value(), c.fed) << c.name;
  }
}

// The refusals are the whole decode's: a picture past the memory bound before anything is
// decoded, damaged data with the codec's reason.
TEST(FittedDecode, RefusesWhatTheWholeDecodeRefuses) {
  const ByteVec rgba = picture(300, 200, false);
  ByteVec png = testing::encode_png(rgba, 300, 200);
  const std::optional<FittedResult> small_limit = decode_png_fitted(png, {100, 1}, 300 * 200 * 4 - 1);
  ASSERT_TRUE(small_limit);
  ASSERT_FALSE(*small_limit);
  EXPECT_EQ(small_limit->error(), budget_exceeded_text(300, 200, 300 * 200 * 4 - 1));
  png.resize(png.size() / 2);
  const std::optional<PreviewResult> cut = JpegPngDecoder().decode_full_fitted(png, 100, 1);
  ASSERT_TRUE(cut);
  ASSERT_FALSE(*cut);
  EXPECT_EQ((*cut).error().text(), read_image(png).error().text());
  // A small picture whose tiles its header states 2^30 pixels wide: a tile past the memory bound.
  ByteVec tiled = testing::encode_tiff(rgba, 300, 200, {.tiled = true});
  const std::uint8_t tile_width_entry[] = {0x42, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x10, 0x00};
  const auto entry = std::search(tiled.begin(), tiled.end(), std::begin(tile_width_entry), std::end(tile_width_entry));
  ASSERT_NE(entry, tiled.end());
  entry[2] = 0x04;  // LONG
  const std::uint8_t wide[] = {0x00, 0x00, 0x00, 0x40};
  std::copy(std::begin(wide), std::end(wide), entry + 8);
  for (std::uint32_t orientation : {1u, 6u}) {
    const std::optional<PreviewResult> too_wide = JpegPngDecoder().decode_full_fitted(tiled, 100, orientation);
    EXPECT_FALSE(too_wide && *too_wide) << "orientation " << orientation;
  }
  EXPECT_FALSE(read_image(tiled));
}

// A tile whose header makes it far taller than its picture is refused before a buffer of its
// claimed size is made, on every path (floats, separate planes, subsampled YCbCr, plain
// samples), whole or fitted: 2^20 rows of one would be tens of MB for a file of a few hundred
// bytes (2^24 rows were 2 GB).
TEST(FittedDecode, ATileTallerThanItsPictureIsRefusedOnEveryPath) {
  const testing::OneTileShape shapes[] = {
      testing::kFloatGreyTile,
      {"separate planes", 8, 3, PHOTOMETRIC_RGB, SAMPLEFORMAT_UINT, PLANARCONFIG_SEPARATE},
      {"subsampled YCbCr", 8, 3, PHOTOMETRIC_YCBCR, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG},
      {"8-bit RGB", 8, 3, PHOTOMETRIC_RGB, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG},
  };
  const std::string refusal = "a TIFF tile of 16x";
  const std::string reason = " is larger than its 16x16 picture needs";
  for (const testing::OneTileShape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    ASSERT_TRUE(read_image(testing::one_tile_tiff_claiming(shape, 16))) << "the picture as written decodes";
    // Tall enough for the whole decode only, and short enough for a fitted one.
    for (const std::uint32_t claimed : {1u << 20, kTallestFittedTiles}) {
      const ByteVec tiff = testing::one_tile_tiff_claiming(shape, claimed);
      ASSERT_FALSE(tiff.empty());
      const std::string expected = refusal + std::to_string(claimed) + reason;
      const auto whole = decode_tiff(tiff, kReaderAllocationLimit);
      ASSERT_FALSE(whole);
      EXPECT_EQ(whole.error(), expected);
      const std::optional<FittedResult> fitted = decode_tiff_fitted(tiff, {8, 1}, kReaderAllocationLimit);
      if (claimed > kTallestFittedTiles) {
        EXPECT_FALSE(fitted) << "left to the whole decode";
      } else {
        ASSERT_TRUE(fitted);
        ASSERT_FALSE(*fitted);
        EXPECT_EQ(fitted->error(), expected);
      }
    }
  }
}

}  // namespace
}  // namespace quillory
