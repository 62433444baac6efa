#include "tests/support/claimed_tile_tiff.h"

#include <tiffio.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/temp_dir.h"

namespace quillory::testing {

std::vector<std::uint8_t> one_tile_tiff_claiming(const OneTileShape& shape, std::uint32_t claimed) {
  TempDir dir;
  const std::string path = (dir / "t.tif").string();
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (tif == nullptr) return {};
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 16u);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 16u);
  TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16u);
  TIFFSetField(tif, TIFFTAG_TILELENGTH, 16u);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, shape.samples);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, shape.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, shape.sample_format);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, shape.photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, shape.planar);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  if (shape.photometric == PHOTOMETRIC_YCBCR) TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
  std::vector<std::uint8_t> tile(static_cast<std::size_t>(TIFFTileSize64(tif)), 0x40);
  const std::uint32_t planes = shape.planar == PLANARCONFIG_SEPARATE ? shape.samples : 1;
  for (std::uint32_t plane = 0; plane < planes; ++plane) {
    TIFFWriteEncodedTile(tif, plane, tile.data(), static_cast<tmsize_t>(tile.size()));
  }
  TIFFClose(tif);
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  // The TileLength entry, a SHORT 16 in little-endian order, made a LONG of the claimed rows.
  const std::uint8_t entry[] = {0x43, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x10, 0x00};
  const auto at = std::search(bytes.begin(), bytes.end(), std::begin(entry), std::end(entry));
  if (at == bytes.end()) return {};
  at[2] = 0x04;
  for (int i = 0; i < 4; ++i) at[8 + i] = static_cast<std::uint8_t>(claimed >> (8 * i));
  return bytes;
}

}  // namespace quillory::testing
