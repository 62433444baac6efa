#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <cstdlib>

#include "core/decode/avif_sequence.h"
#include "core/decode/decoder_registry.h"
#include "core/decode/heif_codec.h"
#include "core/decode/heif_grid.h"
#include "core/decode/modern_decoder.h"
#include "core/decode/orient.h"
#include "core/decode/resample.h"
#include "platform/files.h"
#include "tests/core/decode/fixture_encoders.h"
#include "tests/support/heic_grid.h"
#include "tests/support/real_fixtures.h"

namespace quillory {
namespace {

using testing::ByteVec;

ByteVec encoded_heic(std::uint32_t w, std::uint32_t h,
                     heif_orientation orientation = heif_orientation_normal) {
  return testing::encode_heif(testing::pattern_rgba(w, h), w, h, heif_compression_HEVC,
                              orientation);
}

// Values of two pictures of one size that differ, those that differ by more than one, by how
// much at most, and the mean of a's values less b's.
struct Difference {
  std::size_t values = 0;
  std::size_t beyond_one = 0;
  int most = 0;
  double bias = 0;
};

Difference difference(const DecodedImage& a, const DecodedImage& b) {
  Difference d;
  long long sum = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const int signed_delta = int{a.pixels[i]} - int{b.pixels[i]};
    const int delta = std::abs(signed_delta);
    sum += signed_delta;
    d.values += delta != 0 ? 1 : 0;
    d.beyond_one += delta > 1 ? 1 : 0;
    d.most = std::max(d.most, delta);
  }
  d.bias = a.pixels.empty() ? 0 : static_cast<double>(sum) / static_cast<double>(a.pixels.size());
  return d;
}

ByteVec real_fixture(const char* file) {
  const auto bytes = platform::read_file(testing::real_fixtures_dir() / file);
  if (!bytes) return {};
  return ByteVec(bytes->begin(), bytes->end());
}

void put_be32(ByteVec& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
  }
}

// The iPhone fixture's grid with its output size changed: the phone keeps the grid's box in idat
// (version, flags, rows and columns, then its 16-bit output width and height). Empty when the
// fixture or its box is missing.
ByteVec phone_grid_sized(std::uint16_t width, std::uint16_t height) {
  ByteVec heic = real_fixture("heic-iphone15pro-offset-gps.heic");
  const std::string_view tag = "idat";
  const auto idat = std::search(heic.begin(), heic.end(), tag.begin(), tag.end());
  if (idat == heic.end()) return {};
  const auto grid = static_cast<std::size_t>(idat - heic.begin()) + 4;
  if (((heic[grid + 4] << 8) | heic[grid + 5]) != 4032) return {};
  for (const auto& [at, value] : {std::pair{grid + 4, width}, std::pair{grid + 6, height}}) {
    heic[at] = static_cast<std::uint8_t>(value >> 8);
    heic[at + 1] = static_cast<std::uint8_t>(value & 0xff);
  }
  return heic;
}

// The file is refused with this reason both whole and reduced, the two ways every road decodes.
void expect_refused_whole_and_reduced(Bytes heic, const std::string& expected) {
  const auto whole = HeicDecoder().decode_full(heic);
  ASSERT_FALSE(whole);
  EXPECT_EQ(whole.error().text(), expected);
  const auto preview = HeicDecoder().decode_preview_sized(heic, 512);
  ASSERT_FALSE(preview);
  EXPECT_EQ(preview.error().text(), expected);
}

TEST(Heif, TheFilesOwnRotationTurnsThePictureUnlessItsExifOrientationDoes) {
  // The callers apply an EXIF orientation of 2 to 8; the file's rotation must then not turn the
  // picture first. Without one, the file's rotation is the only turn there is.
  struct Case {
    heif_orientation container;
    int exif;
    std::uint32_t width, height;
    bool as_given;  // the picture as encoded: green rises along y, so its top left is dark
  };
  const Case cases[] = {
      {heif_orientation_rotate_90_cw, 0, 48, 64, false},
      {heif_orientation_rotate_90_cw, 1, 48, 64, false},
      {heif_orientation_rotate_90_cw, 6, 64, 48, true},
      {heif_orientation_normal, 0, 64, 48, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("exif " + std::to_string(c.exif));
    const ByteVec heic = testing::encode_heif(testing::pattern_rgba(64, 48), 64, 48, heif_compression_HEVC,
                                              c.container, c.exif);
    ASSERT_FALSE(heic.empty()) << "libheif has no HEVC encoder here; the set-up installs it";
    const auto decoded = decode_image(heic, "IMG_0001.HEIC");
    ASSERT_TRUE(decoded) << decoded.error().text();
    EXPECT_EQ(decoded->width, c.width);
    EXPECT_EQ(decoded->height, c.height);
    EXPECT_EQ(decoded->pixels[1] < 40, c.as_given);
  }
}

TEST(Heif, AvifGoesThroughTheModernDecoder) {
  const ByteVec avif =
      testing::encode_heif(testing::pattern_rgba(32, 16), 32, 16, heif_compression_AV1);
  ASSERT_FALSE(avif.empty()) << "libheif has no AV1 encoder here; the set-up installs it";
  EXPECT_EQ(ModernDecoder().probe(avif, "x"), SourceFormat::Avif);
  const auto decoded = decode_image(avif, "x");
  ASSERT_TRUE(decoded) << decoded.error().text();
  EXPECT_EQ(decoded->width, 32u);
  EXPECT_EQ(decoded->height, 16u);
}

TEST(Heif, AnAvifSequenceGivesItsFirstFrameTurnedByItsRotation) {
  // A red frame, then a blue one; the sequence is turned a quarter anti-clockwise.
  ByteVec red(32 * 16 * 4), blue(32 * 16 * 4);
  for (std::size_t i = 0; i < red.size(); i += 4) {
    red[i] = 230, red[i + 3] = 255;
    blue[i + 2] = 230, blue[i + 3] = 255;
  }
  for (const int turns : {0, 1}) {
    SCOPED_TRACE(turns);
    const ByteVec avis = testing::encode_avif_sequence({red, blue}, 32, 16, {.quarter_turns = turns});
    ASSERT_FALSE(avis.empty()) << "libavif has no AV1 encoder here; the set-up installs it";
    EXPECT_EQ(ModernDecoder().probe(avis, "x"), SourceFormat::Avif);
    EXPECT_FALSE(wic_decode(avis)) << "libheif reads no sequences, so the fallback decodes it";
    const auto decoded = decode_image(avis, "x");
    ASSERT_TRUE(decoded) << decoded.error().text();
    EXPECT_EQ(decoded->width, turns == 0 ? 32u : 16u);
    EXPECT_EQ(decoded->height, turns == 0 ? 16u : 32u);
    EXPECT_GT(decoded->pixels[0], 200);
    EXPECT_LT(decoded->pixels[2], 40);
    EXPECT_EQ(decoded->pixels[3], 255);
  }
  ByteVec cut = testing::encode_avif_sequence({red, blue}, 32, 16);
  ASSERT_FALSE(cut.empty()) << "libavif has no AV1 encoder here; the set-up installs it";
  cut.resize(cut.size() / 2);
  const auto refused = decode_image(cut, "x");
  ASSERT_FALSE(refused);
  // An AVIF's failure is not labelled HEIC.
  EXPECT_TRUE(refused.error().text().starts_with("decode failed: ")) << refused.error().text();
  EXPECT_EQ(refused.error().text().find("HEIC"), std::string::npos) << refused.error().text();
}

TEST(Heif, TheAvifFallbackCropsTurnsAndMirrorsAsLibheifDoes) {
  // A gradient shows any wrong cut, turn or flip; the two libraries decode the same frame, so
  // only rounding may differ.
  const std::uint32_t w = 32, h = 16;
  const ByteVec rgba = testing::pattern_rgba(w, h);
  const testing::AvifTransforms cases[] = {
      {.mirror_mode = 0},
      {.mirror_mode = 1},
      {.crop_x = 4, .crop_y = 2, .crop_width = 20, .crop_height = 10},
      {.quarter_turns = 1, .mirror_mode = 1, .crop_x = 6, .crop_y = 4, .crop_width = 18, .crop_height = 8},
      {.quarter_turns = 3, .mirror_mode = 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("turns " + std::to_string(c.quarter_turns) + " mirror " + std::to_string(c.mirror_mode) + " crop " +
                 std::to_string(c.crop_width));
    const ByteVec still = testing::encode_avif_sequence({rgba}, w, h, c, true);
    ASSERT_FALSE(still.empty()) << "libavif has no AV1 encoder here; the set-up installs it";
    const auto by_libheif = wic_decode(still);
    ASSERT_TRUE(by_libheif) << by_libheif.error().text();
    const auto by_libavif = avif_first_frame(still);
    ASSERT_TRUE(by_libavif) << by_libavif.error();
    ASSERT_EQ(by_libavif->width, by_libheif->width);
    ASSERT_EQ(by_libavif->height, by_libheif->height);
    int worst = 0;
    for (std::size_t i = 0; i < by_libheif->pixels.size(); ++i) {
      worst = std::max(worst, std::abs(int{by_libavif->pixels[i]} - int{by_libheif->pixels[i]}));
    }
    EXPECT_LE(worst, 12);
  }
}

TEST(Heif, FrameBeyondTheBoundsIsRefusedBeforeDecoding) {
  ByteVec heic = encoded_heic(64, 48);
  ASSERT_FALSE(heic.empty()) << "libheif has no HEVC encoder here; the set-up installs it";
  // Every size box (the grid's and its tile's) claims 17000 x 17000: within the edge bound, but
  // its RGBA buffer passes the decoding limit. The HEVC data does not hold that many pixels, so
  // only a refusal before decoding gives the size error.
  const std::string_view tag = "ispe";
  int patched = 0;
  for (auto it = heic.begin();
       (it = std::search(it, heic.end(), tag.begin(), tag.end())) != heic.end(); ++it, ++patched) {
    const auto at = static_cast<std::size_t>(it - heic.begin());
    put_be32(heic, at + 8, 17000);
    put_be32(heic, at + 12, 17000);
  }
  ASSERT_GT(patched, 0);
  const auto refused = HeicDecoder().decode_full(heic);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, DecodeError::Kind::Failed);
  EXPECT_EQ(refused.error().text(),
            "decode failed: a 17000x17000 picture needs more than the decoding limit of "
            "536870912 bytes");
}

// libheif makes a grid's canvas at the size the grid's own box states: one that claims far more
// than the picture's size boxes is refused before libheif allocates it (1.6 GB here).
TEST(Heif, AGridWhoseCanvasPassesTheLimitIsRefusedBeforeDecoding) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  const ByteVec heic = phone_grid_sized(20000, 20000);
  ASSERT_FALSE(heic.empty());
  const std::string expected =
      "decode failed: a 20000x20000 picture needs more than the decoding limit of 536870912 bytes";
  expect_refused_whole_and_reduced(heic, expected);
}

TEST(Heif, GarbageFailsWithLibheifsReason) {
  ByteVec bytes = {0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0};
  const auto failed = decode_image(bytes, "x");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, DecodeError::Kind::Failed);
  // Said once: "decode failed: " and libheif's reason.
  EXPECT_TRUE(failed.error().text().starts_with("decode failed: ")) << failed.error().text();
  EXPECT_EQ(failed.error().text().find("failed: HEIC"), std::string::npos) << failed.error().text();
}

// A picture coded as this libheif cannot decode says so, not what libheif makes of the file.
TEST(Heif, AnUnsupportedKindOfHeifSaysSo) {
  struct Case {
    std::string_view type;
    const char* text;
  };
  const Case cases[] = {
      {"unci", "decode failed: this kind of HEIF (uncompressed) is not supported"},
      {"j2k1", "decode failed: this kind of HEIF (JPEG 2000) is not supported"},
      {"zzzz", "decode failed: this kind of HEIF ('zzzz' pictures) is not supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type));
    ByteVec heic = encoded_heic(64, 48);
    ASSERT_FALSE(heic.empty()) << "libheif has no HEVC encoder here; the set-up installs it";
    const std::string_view coded = "hvc1";
    int patched = 0;
    for (auto it = heic.begin(); (it = std::search(it, heic.end(), coded.begin(), coded.end())) != heic.end();
         ++patched) {
      it = std::copy(c.type.begin(), c.type.end(), it);
    }
    ASSERT_GT(patched, 0);
    const auto refused = HeicDecoder().decode_full(heic);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), c.text);
  }
}

TEST(Heif, PreviewFitsWithinMaxEdge) {
  struct Case {
    std::uint32_t width, height, max_edge, out_width, out_height;
  };
  const Case cases[] = {
      {4032, 3024, 512, 512, 384}, {4032, 3024, 0, 4032, 3024}, {4032, 3024, 5000, 4032, 3024},
      {1, 8000, 512, 1, 512},      {3000, 1, 512, 512, 1},
  };
  for (const Case& c : cases) {
    const FittedSize size = fit_within(c.width, c.height, c.max_edge);
    EXPECT_EQ(size.width, c.out_width);
    EXPECT_EQ(size.height, c.out_height);
  }
  const ByteVec heic = encoded_heic(64, 48);
  ASSERT_FALSE(heic.empty()) << "libheif has no HEVC encoder here; the set-up installs it";
  const auto preview = HeicDecoder().decode_preview(heic, 16);
  ASSERT_TRUE(preview) << preview.error().text();
  EXPECT_EQ(preview->width, 16u);
  EXPECT_EQ(preview->height, 12u);
  // The sized preview is brought down to the bound from the decoded planes and reports the
  // decoded size; without a reduction it is the full picture.
  const auto sized = HeicDecoder().decode_preview_sized(heic, 16);
  ASSERT_TRUE(sized);
  EXPECT_EQ(sized->image.width, 16u);
  EXPECT_EQ(sized->image.height, 12u);
  EXPECT_EQ(sized->source_width, 64u);
  EXPECT_EQ(sized->source_height, 48u);
  const DecodedImage expected = resample(*wic_decode(heic), 16, 12, ResampleFilter::Lanczos3);
  EXPECT_LE(difference(sized->image, expected).most, 1);
  const auto whole = HeicDecoder().decode_preview_sized(heic, 64);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->image.pixels, wic_decode(heic)->pixels);
}

// libheif's own picture of a file as stored, the reference for colours.
DecodedImage libheif_rgba(const ByteVec& bytes) {
  heif_context* context = heif_context_alloc();
  heif_context_read_from_memory_without_copy(context, bytes.data(), bytes.size(), nullptr);
  heif_image_handle* handle = nullptr;
  heif_context_get_primary_image_handle(context, &handle);
  heif_image* image = nullptr;
  heif_decoding_options* options = heif_decoding_options_alloc();
  options->ignore_transformations = 1;
  heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options);
  heif_decoding_options_free(options);
  DecodedImage out;
  if (image != nullptr) {
    out.width = static_cast<std::uint32_t>(heif_image_get_width(image, heif_channel_interleaved));
    out.height = static_cast<std::uint32_t>(heif_image_get_height(image, heif_channel_interleaved));
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    for (std::uint32_t y = 0; y < out.height; ++y) {
      const std::uint8_t* row = plane + std::size_t{y} * static_cast<std::size_t>(stride);
      out.pixels.insert(out.pixels.end(), row, row + std::size_t{out.width} * 4);
    }
    heif_image_release(image);
  }
  heif_image_handle_release(handle);
  heif_context_free(context);
  return out;
}

// A reduced preview is the full picture resampled as a thumbnail is made from it, turned
// upright before or after. From libheif's colour planes only the order of the sums differs,
// which moves a value by one here and there. A phone's grid of tiles, whole or reduced, is read by
// the grid decoder and reduced in YCbCr and converted after: many values move by one (libheif converts in fixed point), a few by more
// where a saturated colour was clipped pixel by pixel before, and the colours keep their mean.
// A picture of more than 8 bits keeps its full size.
TEST(Heif, AReducedPreviewIsTheFullPictureResampled) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  struct Case {
    const char* file;
    bool reduced;
    bool grid;
  };
  const Case cases[] = {{"heic-iphone15pro-offset-gps.heic", true, true}, {"heic-iphone7-procam.heic", true, true},
                        {"heic-iphone11-live.heic", true, false},        {"heif-single-nonapple.heic", true, false},
                        {"heif-canon-r5.hif", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ByteVec bytes = real_fixture(c.file);
    ASSERT_FALSE(bytes.empty());
    const Bytes view(bytes.data(), bytes.size());
    EXPECT_EQ(heif_grid_decode(view, heif_exif_turns_picture(view), UINT64_MAX).has_value(), c.grid);
    const auto full = wic_decode(view);
    ASSERT_TRUE(full) << full.error().text();
    if (c.grid && heif_exif_turns_picture(view)) {
      // The grid decoder's whole picture is libheif's, as stored, but for the rounding of its
      // conversion: its colours keep their mean.
      const Difference from_libheif = difference(*full, libheif_rgba(bytes));
      EXPECT_LE(from_libheif.most, 12);
      EXPECT_LT(std::abs(from_libheif.bias), 0.05);
    }
    const auto preview = HeicDecoder().decode_preview_sized(view, 512);
    ASSERT_TRUE(preview) << preview.error().text();
    EXPECT_EQ(preview->source_width, full->width);
    EXPECT_EQ(preview->source_height, full->height);
    if (!c.reduced) {
      EXPECT_EQ(preview->image.pixels, full->pixels);
      continue;
    }
    const FittedSize size = fit_within(full->width, full->height, 512);
    const DecodedImage expected = resample(*full, size.width, size.height, ResampleFilter::Lanczos3);
    ASSERT_EQ(preview->image.width, expected.width);
    ASSERT_EQ(preview->image.height, expected.height);
    const DecodedImage turned = orient_image(*full, 6);
    const FittedSize turned_size = fit_within(turned.width, turned.height, 512);
    const Difference as_stored = difference(preview->image, expected);
    const Difference upright = difference(orient_image(preview->image, 6),
                                          resample(turned, turned_size.width, turned_size.height, ResampleFilter::Lanczos3));
    for (const Difference& d : {as_stored, upright}) {
      if (c.grid) {
        EXPECT_LE(d.most, 12);
        EXPECT_LT(d.beyond_one, expected.pixels.size() / 500);
        EXPECT_LT(std::abs(d.bias), 0.05);
      } else {
        EXPECT_LE(d.most, 1);
        EXPECT_LT(d.values, expected.pixels.size() / 1000);
      }
    }
  }
}

// A grid is read from the file only whole: a file cut short, one larger than its bound, or one
// whose turn is to be applied is left to libheif, which then decodes it or says why not.
TEST(Heif, AGridThatCannotBeReadWholeIsLeftToLibheif) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  const ByteVec bytes = real_fixture("heic-iphone15pro-offset-gps.heic");
  ASSERT_FALSE(bytes.empty());
  const Bytes view(bytes.data(), bytes.size());
  const auto grid = heif_grid_decode(view, true, UINT64_MAX);
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->width, 4032u);
  EXPECT_EQ(grid->height, 3024u);
  EXPECT_EQ(grid->cb.size(), std::size_t{2016} * 1512);
  const std::uint64_t pixels = std::uint64_t{grid->width} * grid->height;
  EXPECT_TRUE(heif_grid_decode(view, true, pixels));
  EXPECT_FALSE(heif_grid_decode(view, true, pixels - 1));
  // The file turns the grid by its irot, and the EXIF orientation does not say to leave it.
  EXPECT_FALSE(heif_grid_decode(view, false, UINT64_MAX));
  const Bytes cut = view.first(view.size() / 2);
  EXPECT_FALSE(heif_grid_decode(cut, true, UINT64_MAX));
  const auto refused = HeicDecoder().decode_preview_sized(cut, 512);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, DecodeError::Kind::Failed);
}

// The grid reader copies each tile into its planes at the tile's place: only the check that the
// tiles cover the picture and none lies outside it keeps those copies inside the planes.
TEST(Heif, AGridWithTilesOutsideItsPictureIsLeftToLibheif) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  // The 8 x 6 tiles of 512 cover 4096 x 3072; at 3000 x 2000 a column and a row lie outside.
  const ByteVec heic = phone_grid_sized(3000, 2000);
  ASSERT_FALSE(heic.empty());
  const Bytes view(heic.data(), heic.size());
  EXPECT_FALSE(heif_grid_decode(view, true, UINT64_MAX));
  const auto preview = HeicDecoder().decode_preview_sized(view, 512);
  ASSERT_TRUE(preview) << preview.error().text();
  EXPECT_EQ(preview->source_width, 3000u);
  EXPECT_EQ(preview->source_height, 2000u);
}

// A grid whose one tile, named by all 8100 cells, says it is 128 x 128 but is coded at 1024 x 1024:
// libheif would decode 8.5 billion pixels. It is refused from its boxes, on every road, at once.
TEST(Heif, AGridWhoseTilesAreCodedLargerThanTheySayIsRefusedBeforeDecoding) {
  testing::HeicGridShape shape;
  shape.columns = shape.rows = 90;
  shape.tile_width = shape.tile_height = 1024;
  shape.stated_tile_width = shape.stated_tile_height = 128;
  shape.one_tile = true;
  const ByteVec heic = testing::encode_heic_grid(shape);
  ASSERT_FALSE(heic.empty()) << "libheif has no HEVC encoder here; the set-up installs it";
  EXPECT_LT(heic.size(), 100'000u);
  const Bytes view(heic.data(), heic.size());
  const auto work = heif_decode_work(view);
  ASSERT_TRUE(work);
  EXPECT_EQ(work->decodes, 8100u);
  EXPECT_EQ(work->pixels, 8100ull * 1024 * 1024);
  const std::string expected =
      "decode failed: the picture's 8100 tiles, coded at up to 1024x1024, need more than the decoding limit of "
      "536870912 bytes";
  expect_refused_whole_and_reduced(view, expected);
}

// A picture of one coded stream, its data grown to `coded_bytes` by a filler unit (which decoders
// skip) at its end: the file's last box holds its data alone. Empty when the file is not so.
ByteVec heic_coded_at(std::size_t coded_bytes) {
  ByteVec heic = encoded_heic(64, 48);
  const auto be32 = [&heic](std::size_t at) {
    return std::uint32_t{heic[at]} << 24 | std::uint32_t{heic[at + 1]} << 16 | std::uint32_t{heic[at + 2]} << 8 | heic[at + 3];
  };
  const auto box_at = [&heic](std::string_view type) {
    const auto found = std::search(heic.begin(), heic.end(), type.begin(), type.end());
    return found == heic.end() ? std::size_t{0} : static_cast<std::size_t>(found - heic.begin()) - 4;
  };
  const std::size_t mdat = box_at("mdat");
  const std::size_t iloc = box_at("iloc");
  if (mdat == 0 || iloc == 0) return {};
  const std::uint32_t length = be32(mdat) - 8;
  if (mdat + 8 + length != heic.size() || coded_bytes < length + 7) return {};
  // The item's length in iloc, the one field there that holds it.
  std::size_t place = 0;
  for (std::size_t at = iloc + 8; at + 4 <= iloc + be32(iloc); ++at) {
    if (be32(at) == length) place = at;
  }
  if (place == 0) return {};
  const std::size_t filler = coded_bytes - length;
  put_be32(heic, place, static_cast<std::uint32_t>(coded_bytes));
  put_be32(heic, mdat, static_cast<std::uint32_t>(8 + coded_bytes));
  const std::size_t unit = heic.size();
  heic.resize(unit + filler, 0xff);
  put_be32(heic, unit, static_cast<std::uint32_t>(filler - 4));
  heic[unit + 4] = 38 << 1;  // a filler data unit
  heic[unit + 5] = 1;
  heic.back() = 0x80;
  return heic;
}

// Nothing stops the decode of one coded picture once begun, and its time grows with its bytes:
// a picture that holds more than one may (coded as HEVC, as here) is refused from its boxes, on
// every road.
TEST(Heif, ACodedPictureOfMoreBytesThanOnePictureMayHoldIsRefusedBeforeDecoding) {
  constexpr std::size_t kLimit = 32 * 1024 * 1024;
  const ByteVec within = heic_coded_at(kLimit);
  ASSERT_FALSE(within.empty()) << "libheif has no HEVC encoder here, or writes its files otherwise";
  const auto decoded = HeicDecoder().decode_full(within);
  ASSERT_TRUE(decoded) << decoded.error().text();
  EXPECT_EQ(decoded->width, 64u);
  expect_refused_whole_and_reduced(heic_coded_at(kLimit + 1),
                                   "decode failed: a coded picture of 33554433 bytes is more than the limit of "
                                   "33554432 bytes for one picture");
}

// A grid of more tiles than libheif decodes is shown on every road by the grid reader; one the
// reader leaves to libheif is refused on every road, before libheif decodes the first 1999 tiles
// only to give up.
TEST(Heif, AGridOfManyTilesIsShownEverywhereOrRefusedEverywhere) {
  testing::HeicGridShape shape;
  shape.columns = 250;
  shape.rows = 8;
  shape.one_tile = true;
  const ByteVec readable = testing::encode_heic_grid(shape);
  ASSERT_FALSE(readable.empty()) << "libheif has no HEVC encoder here; the set-up installs it";
  const auto whole = HeicDecoder().decode_full(readable);
  ASSERT_TRUE(whole) << whole.error().text();
  EXPECT_EQ(whole->width, 16000u);
  EXPECT_EQ(whole->height, 512u);
  const auto preview = HeicDecoder().decode_preview_sized(readable, 512);
  ASSERT_TRUE(preview) << preview.error().text();
  EXPECT_EQ(preview->image.width, 512u);
  EXPECT_EQ(preview->source_width, 16000u);

  // A matrix the grid reader does not convert (YCgCo) leaves the grid to libheif.
  shape.grid_colour = testing::NclxColour{1, 13, 8, true};
  const ByteVec for_libheif = testing::encode_heic_grid(shape);
  const std::string expected = "decode failed: the picture is made of 2000 tiles; libheif decodes no more than 1999";
  expect_refused_whole_and_reduced(for_libheif, expected);
}

// A grid's colour box describes the picture its tiles make, as a box on each tile would (and
// either outranks what the coded streams say); the tiles here are coded as BT.601 at full range
// and the box says BT.709 at limited range. The whole picture, the reduced one and libheif's
// picture of the same tiles carrying the box themselves agree; libheif, which here converts each
// tile by its own description before it places it, reads the grid's box not at all.
TEST(Heif, AGridsOwnColourBoxAppliesToItsTilesOnEveryRoad) {
  testing::HeicGridShape shape;
  const testing::NclxColour box{1, 13, 1, false};
  shape.grid_colour = box;
  const ByteVec on_grid = testing::encode_heic_grid(shape);
  ASSERT_FALSE(on_grid.empty()) << "libheif has no HEVC encoder here; the set-up installs it";
  shape.grid_colour.reset();
  shape.tile_colour = box;
  const ByteVec on_tiles = testing::encode_heic_grid(shape);
  shape.tile_colour.reset();
  const ByteVec coded_only = testing::encode_heic_grid(shape);

  const DecodedImage reference = libheif_rgba(on_tiles);
  ASSERT_EQ(reference.width, 128u);
  for (const ByteVec* file : {&on_grid, &on_tiles}) {
    const auto whole = HeicDecoder().decode_full(*file);
    ASSERT_TRUE(whole) << whole.error().text();
    ASSERT_EQ(whole->width, reference.width);
    EXPECT_LE(difference(*whole, reference).most, 2);
    const auto preview = HeicDecoder().decode_preview_sized(*file, 32);
    ASSERT_TRUE(preview) << preview.error().text();
    EXPECT_LE(difference(preview->image, resample(*whole, 32, 32, ResampleFilter::Lanczos3)).most, 3);
  }
  // Without any box, the coded streams' own description holds, as for libheif.
  const auto coded = HeicDecoder().decode_full(coded_only);
  ASSERT_TRUE(coded) << coded.error().text();
  EXPECT_LE(difference(*coded, libheif_rgba(coded_only)).most, 2);
  EXPECT_GT(difference(*coded, reference).most, 10);
}

TEST(Resample, FlatPicturesStayFlatAndSizesAreExact) {
  DecodedImage flat{std::vector<std::uint8_t>(40 * 30 * 4), 40, 30};
  for (std::size_t i = 0; i < flat.pixels.size(); i += 4) {
    flat.pixels[i] = 200, flat.pixels[i + 1] = 100, flat.pixels[i + 2] = 0,
    flat.pixels[i + 3] = 255;
  }
  for (auto filter : {ResampleFilter::Triangle, ResampleFilter::Lanczos3}) {
    for (auto [w, h] : {std::pair{7u, 5u}, std::pair{80u, 60u}, std::pair{1u, 1u}}) {
      const DecodedImage out = resample(flat, w, h, filter);
      ASSERT_EQ(out.width, w);
      ASSERT_EQ(out.height, h);
      ASSERT_EQ(out.pixels.size(), std::size_t{w} * h * 4);
      for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
        ASSERT_EQ(out.pixels[i], 200);
        ASSERT_EQ(out.pixels[i + 1], 100);
        ASSERT_EQ(out.pixels[i + 2], 0);
        ASSERT_EQ(out.pixels[i + 3], 255);
      }
    }
  }
}

}  // namespace
}  // namespace quillory
