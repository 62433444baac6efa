#pragma once
// A 16 x 16 TIFF in one tile whose header then claims the tile is `claimed` rows tall: a file of
// a few hundred bytes whose decode, going by the claim, would make buffers of the claimed size.
#include <cstdint>
#include <vector>

namespace quillory::testing {

struct OneTileShape {
  const char* name;
  std::uint16_t bits;
  std::uint16_t samples;
  std::uint16_t photometric;
  std::uint16_t sample_format;
  std::uint16_t planar;
};

// 16 x 16 grey 32-bit floats, as the shape a hostile file took.
inline constexpr OneTileShape kFloatGreyTile{"32-bit float grey", 32, 1, 1, 3, 1};

// Empty when the tile's height could not be found to patch.
std::vector<std::uint8_t> one_tile_tiff_claiming(const OneTileShape& shape, std::uint32_t claimed);

}  // namespace quillory::testing
