#pragma once
// Small pictures encoded with the same libraries the decoders use, for tests and benchmarks.
#include <libheif/heif.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quillory::testing {

using ByteVec = std::vector<std::uint8_t>;

// A recognisable RGBA pattern: red rises along x, green along y, blue fixed, alpha opaque.
ByteVec pattern_rgba(std::uint32_t width, std::uint32_t height);

enum class JpegColour { Rgb, Grey, Cmyk };
// `icc`, when given, is embedded as the picture's colour profile.
ByteVec encode_jpeg(std::uint32_t width, std::uint32_t height, JpegColour colour = JpegColour::Rgb,
                    int quality = 90, const ByteVec& icc = {});
// A CMYK TIFF of no ink at all (white by any formula) carrying `icc` as its profile.
ByteVec encode_cmyk_tiff(std::uint32_t width, std::uint32_t height, const ByteVec& icc);
// A CMYK profile (Little CMS) that sends every ink mix to one Lab colour: a picture decoded
// through it shows that colour, whatever its samples.
ByteVec constant_cmyk_profile(double lightness, double a, double b);
ByteVec encode_png(const ByteVec& rgba, std::uint32_t width, std::uint32_t height,
                   bool sixteen_bit = false);
// The same as an interlaced (Adam7) 8-bit RGBA PNG.
ByteVec encode_png_interlaced(const ByteVec& rgba, std::uint32_t width, std::uint32_t height);
ByteVec encode_gif(std::uint32_t width, std::uint32_t height);
// How a TIFF fixture is laid out: strips (LZW, 4 rows each or one for the whole picture) or
// tiles 16 wide and tile_height (a multiple of 16) high, RGB or RGB with unassociated alpha (as editors save a transparent picture),
// classic TIFF or BigTIFF, samples interleaved or in separate planes, or YCbCr in JPEG strips of
// 16 rows (alpha and tiles aside).
struct TiffShape {
  int orientation = 1;
  bool tiled = false;
  std::uint32_t tile_height = 16;
  bool alpha = false;
  bool big = false;
  bool one_strip = false;
  bool separate_planes = false;
  bool jpeg = false;
};
ByteVec encode_tiff(const ByteVec& rgba, std::uint32_t width, std::uint32_t height, TiffShape shape = {});
// One row of floating-point samples (16 or 32 bits), every sample of pixel x being values[x]:
// grey (MinIsBlack) or RGB photometric, 1 to 4 samples, the last of 2 or 4 an unassociated alpha.
ByteVec encode_float_tiff(const float* values, std::uint32_t width, std::uint32_t height, std::uint16_t bits,
                          std::uint16_t samples, std::uint16_t photometric);
ByteVec encode_webp(const ByteVec& rgba, std::uint32_t width, std::uint32_t height);
ByteVec encode_bmp24(const ByteVec& rgba, std::uint32_t width, std::uint32_t height);
ByteVec encode_ico_png(const ByteVec& png, std::uint32_t width, std::uint32_t height);
ByteVec encode_jxl(const ByteVec& rgba, std::uint32_t width, std::uint32_t height,
                   int orientation = 1);
// Empty when libheif has no encoder for the compression. The orientation is written as the
// file's own rotation and mirror; an EXIF orientation (1 to 8) as an EXIF block beside it.
ByteVec encode_heif(const ByteVec& rgba, std::uint32_t width, std::uint32_t height,
                    heif_compression_format compression,
                    heif_orientation orientation = heif_orientation_normal, int exif_orientation = 0);

// The transformative properties an AVIF fixture carries: quarter turns anti-clockwise, a mirror
// (0 exchanges top and bottom, 1 left and right) and a clean aperture (a width of 0 for none).
struct AvifTransforms {
  int quarter_turns = 0;
  int mirror_mode = -1;  // none
  std::uint32_t crop_x = 0, crop_y = 0, crop_width = 0, crop_height = 0;
};

// An AVIF image sequence of the frames given, each width x height RGBA, that lists only the
// sequence brands (a still image when `still` is set and there is one frame), with the
// transforms given; empty when libavif cannot encode.
ByteVec encode_avif_sequence(const std::vector<ByteVec>& frames, std::uint32_t width, std::uint32_t height,
                             AvifTransforms transforms = {}, bool still = false);

}  // namespace quillory::testing
